#include "Tray/App/EnterPasswordForm.h"

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"

namespace G = Platform::Gdi;

namespace {

constexpr uintptr_t AnimationTimer = 1;
const G::COLORREF ScreenFrame = G::RGB(64, 64, 64);
const G::COLORREF ScreenGlass = G::RGB(0, 128, 128);
const G::COLORREF LensColour = G::RGB(0, 0, 160);

void Fill(G::HDC dc, int32_t left, int32_t top, int32_t width, int32_t height, G::COLORREF colour) {
    const G::RECT r{left, top, left + width, top + height};
    G::TUniqueBrush brush(G::CreateSolidBrush(colour));
    G::FillRect(dc, &r, brush.get());
}

}  // namespace

void TSearchAnimation::Paint(G::HDC dc, bool) {
    const int32_t x = Bounds.left;
    const int32_t y = Bounds.top;
    // The screen, in the middle.
    Fill(dc, x + 4, y + 4, 8, 7, ScreenFrame);
    Fill(dc, x + 5, y + 5, 6, 5, ScreenGlass);
    Fill(dc, x + 6, y + 11, 4, 1, ScreenFrame);
    // The lens, at one of eight places round it.
    static constexpr int32_t Places[StopFrame][2] = {{6, 0},  {11, 1}, {12, 6}, {11, 11},
                                                     {6, 12}, {1, 11}, {0, 6},  {1, 1}};
    Fill(dc, x + Places[m_Frame][0], y + Places[m_Frame][1], 4, 4, LensColour);
}

void TSearchAnimation::SetActive(bool active) {
    m_Active = active;
    if (!active)
        m_Frame = 0;
}

void TSearchAnimation::Step() {
    if (m_Active)
        m_Frame = (m_Frame + 1) % StopFrame;
}

TEnterPasswordForm::TEnterPasswordForm(TComponent* owner) : TModalForm(owner) {
    SetCaption(GetString(TTextId::PasswordCaption));
    SetPosition(TFormPosition::DesktopCenter);
    SetClientSize(ClientWidth, ClientHeight);
    m_Panel = AddControl<TDialogBevelPanel>(G::RECT{8, 8, 203, 73});
    m_Animation = AddControl<TSearchAnimation>(
        G::RECT{16, 16, 16 + TSearchAnimation::Size, 16 + TSearchAnimation::Size});
    m_TextLabel =
        AddLabel(G::RECT{40, 14, 197, 42}, Format(GetString(TTextId::PasswordRequest), {GetProductName()}));
    m_PasswordEdit = AddEdit(G::RECT{40, 44, 197, 65}, TEditMask::Password);
    m_OkButton = AddButton(G::RECT{47, 81, 47 + 75, 81 + 25}, "OK", mrOk, TDefaultButton::Yes);
    m_CancelButton = AddButton(G::RECT{129, 81, 129 + 75, 81 + 25}, "Cancel", mrCancel);
    m_CancelButton->Cancel = true;
}

TEnterPasswordForm::~TEnterPasswordForm() {
    StopAnimation();
}

void TEnterPasswordForm::DoShow() {
    TModalForm::DoShow();
    FocusControl(m_PasswordEdit);
}

void TEnterPasswordForm::StartAnimation() {
    m_Animation->SetActive(true);
    if (Handle())
        Platform::SetTimer(Handle(), AnimationTimer, TSearchAnimation::FrameIntervalMs);
    Refresh();
}

void TEnterPasswordForm::StopAnimation() {
    if (!m_Animation->Active())
        return;
    m_Animation->SetActive(false);
    if (Handle())
        Platform::KillTimer(Handle(), AnimationTimer);
}

void TEnterPasswordForm::WndProc(Platform::TMessage& message, bool& handled) {
    if (message.Msg == Platform::WM_TIMER && message.WParam == AnimationTimer) {
        m_Animation->Step();
        Refresh();
        handled = true;
        return;
    }
    TModalForm::WndProc(message, handled);
}
