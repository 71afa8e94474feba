#include "Graphics/FileCopyWindow.h"

#include <algorithm>

#include "Graphics/KivFonts.h"
#include "Graphics/PopupMenuAssetsUnit.h"

namespace {

constexpr int32_t NormalFont = 47;
constexpr int32_t ButtonFont = 46;
constexpr uint32_t ButtonFrameColor = 0x969696;

TKivLabel* MakeLabel(TKivBitmap* parent, TKivFont* font, int32_t left, int32_t top, int32_t width,
                     int32_t height) {
    auto* label = new TKivLabel();
    label->SetParent(parent);
    label->SetTransparent(true);
    label->SetImageAlign(1, 2);
    label->SetBounds(left, top, width, height);
    label->SetFont(font);
    return label;
}

}  // namespace

// ---- TKivProgressBar ----

TKivProgressBar::TKivProgressBar(TKivObjects* objects) : TKivBitmap(objects) {
    SetColor(TrackColor);
    m_Fill = new TKivBitmap();
    m_Fill->SetParent(this);
    m_Fill->SetColor(FillColor);
    m_Fill->SetIgnoreMouse(true);
    LayoutFill();
}

void TKivProgressBar::BeforeDestruction() {
    TObject::Free(m_Fill);
    m_Fill = nullptr;
    TKivBitmap::BeforeDestruction();
}

void TKivProgressBar::SetPosition(int32_t value) {
    value = std::clamp(value, 0, 100);
    if (value == m_Position)
        return;
    m_Position = value;
    LayoutFill();
}

void TKivProgressBar::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (resized)
        LayoutFill();
}

void TKivProgressBar::LayoutFill() {
    if (!m_Fill)
        return;
    // One pixel of track stays round the part done, so an empty and a full
    // bar both read as a bar.
    const int32_t inner = std::max(0, Width() - 2);
    const int32_t done = inner * m_Position / 100;
    m_Fill->SetBounds(1, 1, done, std::max(0, Height() - 2));
    m_Fill->SetVisible(done > 0);
}

// ---- TFileCopyWindow ----

TFileCopyWindow::TFileCopyWindow(TComponent* owner, TForm* mainForm)
    : TForm(owner), m_Assets(std::make_unique<TPopupMenuAssets>(nullptr)) {
    SetColor(PanelColor);
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetFormStyle(TFormStyle::StayOnTop);
    SetPosition(TFormPosition::MainFormCenter);
    SetPopupParent(mainForm);
    SetBounds(0, 0, ClientWidth, ClientHeight);

    m_Fonts = new TKivFonts(m_Assets.get());
    m_Fonts->SetFont(NormalFont, m_Assets->FrutigerN());
    m_Fonts->SetFont(ButtonFont, m_Assets->FrutigerNA());

    m_Root = new TKivBitmap();
    m_Root->DisableAlign();
    m_Root->SetBounds(0, 0, ClientWidth, ClientHeight);
    m_Root->SetColor(PanelColor);
    m_Root->SetFonts(m_Fonts);
    Host()->SetBitmap(m_Root);

    ProgressLabel = MakeLabel(m_Root, m_Fonts->Font(NormalFont), 8, 4, 64, 20);
    // A fixed width: a long file name is cut, never pushes the dialog wider.
    PathStatusLabel = MakeLabel(m_Root, m_Fonts->Font(NormalFont), 76, 4, ClientWidth - 76 - 8, 20);
    PathStatusLabel->SetTextWidth(-1);

    ProgressBar = new TKivProgressBar();
    ProgressBar->SetParent(m_Root);
    ProgressBar->SetBounds(8, 30, 246, 16);

    CancelButton = new TKivButton();
    CancelButton->SetParent(m_Root);
    CancelButton->SetBounds(264, 27, 78, 22);
    CancelButton->SetImageAlign(2, 2);
    CancelButton->SetColor(PanelColor);
    // A caption without state images: the button draws its text in one font.
    CancelButton->SetFont(m_Fonts->Font(ButtonFont));
    CancelButton->SetFrameWidth(1);
    CancelButton->SetFrameHeight(1);
    CancelButton->SetTextMargin(3);
    CancelButton->SetFrameColor(ButtonFrameColor);
    CancelButton->SetCaption("Cancel");
    CancelButton->OnClick = TKivMouseEvent::Bind(this, &TFileCopyWindow::CancelClick);
    m_Root->EnableAlign();

    OnClose = TCloseEvent::Bind(this, &TFileCopyWindow::FormClose);
}

TFileCopyWindow::~TFileCopyWindow() = default;

void TFileCopyWindow::BeforeDestruction() {
    if (Host())
        Host()->SetBitmap(nullptr);
    // Nodes do not own their children; the fonts they follow go with the assets last.
    for (TKivBitmap** node :
         {reinterpret_cast<TKivBitmap**>(&CancelButton), reinterpret_cast<TKivBitmap**>(&ProgressBar),
          reinterpret_cast<TKivBitmap**>(&PathStatusLabel), reinterpret_cast<TKivBitmap**>(&ProgressLabel),
          &m_Root}) {
        TObject::Free(*node);
        *node = nullptr;
    }
    TForm::BeforeDestruction();
    m_Assets.reset();
}

void TFileCopyWindow::CancelClick(TObject*, TShiftState, int32_t, int32_t) {
    if (OnCancelClick)
        OnCancelClick(this);
}

void TFileCopyWindow::FormClose(TObject*, TCloseAction& action) {
    action = TCloseAction::Hide;
    if (OnCloseRequest)
        OnCloseRequest(this);
}
