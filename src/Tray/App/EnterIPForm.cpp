#include "Tray/App/EnterIPForm.h"

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivLinkMediaSettings.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/Gdi/GdiText.h"
#include "Platform/Text/TextUtils.h"

namespace G = Platform::Gdi;
namespace W = Platform::Windowing;

namespace {

const G::COLORREF MarkFrame = G::RGB(96, 96, 96);
const G::COLORREF MarkFace = G::RGB(255, 255, 255);
const G::COLORREF MarkDot = G::RGB(0, 0, 0);
const G::COLORREF FocusColour = G::RGB(0, 120, 215);
constexpr int32_t MarkSize = 11;
constexpr int32_t FieldLeft = 104;
constexpr int32_t FieldRight = 292;
constexpr int32_t RowHeight = 28;
constexpr int32_t FirstRow = 50;

void Fill(G::HDC dc, const G::RECT& r, G::COLORREF colour) {
    G::TUniqueBrush brush(G::CreateSolidBrush(colour));
    G::FillRect(dc, &r, brush.get());
}

}  // namespace

void TDialogRadioButton::Paint(G::HDC dc, bool focused) {
    const int32_t top = Bounds.top + (Bounds.bottom - Bounds.top - MarkSize) / 2;
    // A round-cornered mark made of rectangles: the toolkit draws no curves.
    Fill(dc, G::RECT{Bounds.left + 2, top, Bounds.left + MarkSize - 2, top + MarkSize}, MarkFrame);
    Fill(dc, G::RECT{Bounds.left, top + 2, Bounds.left + MarkSize, top + MarkSize - 2}, MarkFrame);
    Fill(dc, G::RECT{Bounds.left + 2, top + 1, Bounds.left + MarkSize - 2, top + MarkSize - 1}, MarkFace);
    Fill(dc, G::RECT{Bounds.left + 1, top + 2, Bounds.left + MarkSize - 1, top + MarkSize - 2}, MarkFace);
    if (Checked)
        Fill(dc, G::RECT{Bounds.left + 3, top + 3, Bounds.left + MarkSize - 3, top + MarkSize - 3}, MarkDot);
    const int32_t lineHeight = Form ? Form->LineHeight() : 13;
    G::RECT text{Bounds.left + MarkSize + 5, Bounds.top + (Bounds.bottom - Bounds.top - lineHeight) / 2,
                 Bounds.right, Bounds.bottom};
    std::string caption = Caption;
    G::DrawTextEx(dc, caption, text, G::DT_LEFT | G::DT_SINGLELINE | G::DT_NOPREFIX);
    if (focused) {
        G::TUniqueBrush brush(G::CreateSolidBrush(FocusColour));
        G::RECT mark{Bounds.left + MarkSize + 3, Bounds.top, Bounds.right, Bounds.bottom};
        G::FrameRect(dc, &mark, brush.get());
    }
}

void TDialogRadioButton::SetChecked(bool checked) {
    if (checked && Form) {
        for (const auto& control : Form->Controls())
            if (auto* other = dynamic_cast<TDialogRadioButton*>(control.get());
                other && other->Group == Group)
                other->Checked = false;
    }
    Checked = checked;
}

void TDialogRadioButton::Click() {
    SetChecked(true);
}

void TDialogRadioButton::KeyDown(uint16_t& key) {
    if (key == W::VK_SPACE) {
        SetChecked(true);
        key = 0;
    }
}

TEnterIPForm::TEnterIPForm(TComponent* owner) : TModalForm(owner) {
    SetCaption(Format(GetString(TTextId::EnterIPCaption), {GetProductName()}));
    SetPosition(TFormPosition::DesktopCenter);
    SetClientSize(ClientWidth, ClientHeight);
    AddLabel(G::RECT{8, 8, FieldRight, 24}, GetString(TTextId::EnterIPConnectBy));
    m_ByAddress = AddControl<TDialogRadioButton>(G::RECT{16, 26, 146, 42});
    m_ByAddress->Caption = GetString(TTextId::EnterIPByAddress);
    m_ByName = AddControl<TDialogRadioButton>(G::RECT{150, 26, FieldRight, 42});
    m_ByName->Caption = GetString(TTextId::EnterIPByName);
    auto row = [this](int index, TTextId label) {
        const int32_t top = FirstRow + index * RowHeight;
        AddLabel(G::RECT{8, top + 3, FieldLeft - 4, top + 19}, GetString(label));
        TDialogEdit* edit = AddEdit(G::RECT{FieldLeft, top, FieldRight, top + 21});
        return edit;
    };
    m_IpAddress = row(0, TTextId::EnterIPAddress);
    m_IpAddress->MaxLength = 39;  // the longest IPv6 text
    m_ServerName = row(1, TTextId::EnterIPServerName);
    m_ShareName = row(2, TTextId::EnterIPShareName);
    m_UserName = row(3, TTextId::EnterIPUserName);
    m_OkButton = AddButton(G::RECT{132, 170, 132 + 75, 170 + 25}, "OK", mrNone, TDefaultButton::Yes);
    m_OkButton->OnClick = TNotifyEvent::Bind(this, &TEnterIPForm::OkClick);
    m_CancelButton = AddButton(G::RECT{217, 170, 217 + 75, 170 + 25}, "Cancel", mrCancel);
    m_CancelButton->Cancel = true;
    SetAddressChoice(TAddressChoice::IpAddress);
}

TAddressChoice TEnterIPForm::AddressChoice() const {
    return m_ByName->Checked ? TAddressChoice::ServerName : TAddressChoice::IpAddress;
}

void TEnterIPForm::SetAddressChoice(TAddressChoice choice) {
    (choice == TAddressChoice::ServerName ? m_ByName : m_ByAddress)->SetChecked(true);
}

std::string TEnterIPForm::ChosenAddress() const {
    return Trim(AddressChoice() == TAddressChoice::IpAddress ? m_IpAddress->Text : m_ServerName->Text);
}

void TEnterIPForm::DoShow() {
    TModalForm::DoShow();
    FocusControl(AddressChoice() == TAddressChoice::IpAddress ? m_IpAddress : m_ServerName);
}

void TEnterIPForm::OkClick(TObject*) {
    const std::string address = ChosenAddress();
    if (AddressChoice() == TAddressChoice::IpAddress) {
        if (!IsIpAddressText(address)) {
            FocusControl(m_IpAddress);
            Refresh();
            return;
        }
        SetLastEnteredIP(address);
    } else if (address.empty()) {
        FocusControl(m_ServerName);
        Refresh();
        return;
    }
    EndDialog(mrOk);
}
