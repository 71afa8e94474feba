#include "Tray/App/SWVersionForm.h"

namespace G = Platform::Gdi;

namespace {

const G::COLORREF ShadowColour = G::RGB(160, 160, 160);
const G::COLORREF LightColour = G::RGB(255, 255, 255);
constexpr int32_t ButtonWidth = 75;
constexpr int32_t ButtonHeight = 25;
constexpr int32_t ButtonTop = 96;

void Fill(G::HDC dc, const G::RECT& r, G::COLORREF colour) {
    G::TUniqueBrush brush(G::CreateSolidBrush(colour));
    G::FillRect(dc, &r, brush.get());
}

G::RECT ButtonAt(int32_t left) {
    return G::RECT{left, ButtonTop, left + ButtonWidth, ButtonTop + ButtonHeight};
}

}  // namespace

void TDialogBevelPanel::Paint(G::HDC dc, bool) {
    const G::RECT& r = Bounds;
    // Lowered: dark above and to the left, light below and to the right.
    Fill(dc, G::RECT{r.left, r.top, r.right, r.top + 1}, ShadowColour);
    Fill(dc, G::RECT{r.left, r.top, r.left + 1, r.bottom}, ShadowColour);
    Fill(dc, G::RECT{r.left, r.bottom - 1, r.right, r.bottom}, LightColour);
    Fill(dc, G::RECT{r.right - 1, r.top, r.right, r.bottom}, LightColour);
}

TSWVersionForm::TSWVersionForm(TComponent* owner) : TModalForm(owner) {
    SetFormStyle(TFormStyle::StayOnTop);
    SetPosition(TFormPosition::DesktopCenter);
    SetClientSize(ClientWidth, ClientHeight);
    const G::RECT panel{16, 8, 16 + 277, 8 + 81};
    m_TextPanel = AddControl<TDialogBevelPanel>(panel);
    m_NowButton = AddButton(ButtonAt(24), "Now", mrOk);
    m_LaterButton = AddButton(ButtonAt(119), "Later", mrIgnore);
    m_StatusLabel = AddLabel(G::RECT{panel.left + 4, panel.top + 2, panel.right - 4, panel.top + 2 + 31}, "");
    m_StatusLabel1 =
        AddLabel(G::RECT{panel.left + 4, panel.bottom - 2 - 39, panel.right - 4, panel.bottom - 2}, "");
    m_btnReadme = AddButton(ButtonAt(214), "ReadMe", mrNone);
    m_btnReadme->OnClick = TNotifyEvent::Bind(this, &TSWVersionForm::btnReadmeClick);
}

void TSWVersionForm::btnReadmeClick(TObject*) {
    if (OnReadMe)
        OnReadMe(this);
}
