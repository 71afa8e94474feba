// The photo view: life cycle, layout, the bars and the view and panel modes.
#include "Photo/PhotoGUI/View/PhotoView.h"

#include <initializer_list>

#include "Browser/Form/ViewImage.h"
#include "Photo/PhotoGUI/Settings/PhotoConfigRegistryEditor.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/View/PhotoViewAssets.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// Alignment codes of the toolkit: 1 from the left (top), 3 from the right
// (bottom), 4 filling.
constexpr uint8_t AlignStart = 1;
constexpr uint8_t AlignEnd = 3;
constexpr uint8_t AlignFill = 4;

TKivBitmap* MakeStrip(TKivObjects* objects, TKivBitmap* parent, uint8_t horz, uint8_t vert, int32_t width,
                      int32_t height, uint32_t color) {
    auto* strip = new TKivBitmap(objects);
    strip->SetAlign(horz, vert);
    strip->SetBounds(0, 0, width, height);
    strip->SetColor(color);
    strip->SetParent(parent);
    return strip;
}

TKivDarkenBitmap* MakeBar(TKivObjects* objects, TKivBitmap* parent, uint8_t vert) {
    auto* bar = new TKivDarkenBitmap(objects);
    bar->SetAlign(AlignFill, vert);
    bar->SetBounds(0, 0, 0, PhotoViewBarHeight);
    bar->SetTransparent(true);
    bar->SetBuffered(true);
    bar->AsyncPaint = false;
    bar->SetParent(parent);
    return bar;
}

int32_t PhotoSettingInteger(int32_t index) {
    TPhotoConfigRegistryEditor editor;
    const std::optional<TConfigValue> value = editor.ReadValue(index);
    return value ? ConfigValueAsInteger(*value) : 0;
}

template <class T>
void FreePart(T*& part) {
    T* doomed = part;
    part = nullptr;
    TObject::Free(doomed);
}

}  // namespace

TPhotoView::TPhotoView(TKivObjects* objects, TPhotoPlayerFactory factory)
    : TPresentKivDarkenBitmap(objects), m_Factory(std::move(factory)) {
    m_Entries = new TKivObjects(this);
    m_Assets = std::make_unique<TPhotoViewAssetsForm>(nullptr);
    SetTransparent(true);
    SetParentFont(false);
    SetParentBitmaps(false);
    SetParentColors(false);
    SetFonts(m_Assets->DisplayFonts());
    SetBitmaps(m_Assets->Bitmaps());
    m_HeaderBar = MakeBar(objects, this, AlignStart);
    m_HeaderShade = MakeStrip(objects, m_HeaderBar, AlignFill, AlignEnd, 0, 1, 0);
    m_HeaderLine = MakeStrip(objects, m_HeaderBar, AlignFill, AlignEnd, 0, 2, PhotoViewLineColor);
    m_FooterBar = MakeBar(objects, this, AlignEnd);
    m_FooterShade = MakeStrip(objects, m_FooterBar, AlignFill, AlignStart, 0, 1, 0);
    m_FooterLine = MakeStrip(objects, m_FooterBar, AlignFill, AlignStart, 0, 2, PhotoViewLineColor);
    m_FooterBar->OnMove = TKivNotifyEvent::Bind(this, &TPhotoView::FooterMoved);
    m_FooterBar->OnResize = TKivNotifyEvent::Bind(this, &TPhotoView::FooterMoved);
    m_LeftColumn = MakeStrip(objects, this, AlignStart, AlignFill, 1, 0, 0);
    m_RightColumn = MakeStrip(objects, this, AlignEnd, AlignFill, 1, 0, 0);
    m_CentreArea = new TKivBitmap(objects);
    m_CentreArea->SetAlign(AlignFill, AlignFill);
    m_CentreArea->SetTransparent(true);
    m_CentreArea->SetParent(this);
    SetupPcHeader();
    SetupButtonPanel();
    SetupTvHeader();
    SetupTvFooter();
    SetupVideoFooter();
    m_InfoText.clear();
    SetShowInfo(true);
    ChangePresent(false);
    SetViewMode(uint8_t(TPhotoViewMode::Photo));
    DeferNextShow = false;
    SkipPhotoLoad = false;
}

TPhotoView::~TPhotoView() {
    m_Destroying = true;
    RemoveMouseHook();
    FreeVideoPlayer();
    // The parts go children first: the picture and the chrome, then the bars.
    FreePart(m_Picture);
    FreePart(m_PcHeader);
    FreePart(m_ButtonPanel);
    FreePart(m_TvHeader);
    FreePart(m_TvFooter);
    FreePart(m_Footer);
    for (TKivBitmap** part : {&m_HeaderLine, &m_HeaderShade, &m_FooterLine, &m_FooterShade, &m_CentreArea,
                              &m_LeftColumn, &m_RightColumn})
        FreePart(*part);
    FreePart(m_HeaderBar);
    FreePart(m_FooterBar);
    TObject::Free(m_Entries);
    m_Entries = nullptr;
    m_Assets.reset();
}

void TPhotoView::BeforeDestruction() {
    m_Destroying = true;
    // The watch goes first: no mouse message may reach a view being freed.
    RemoveMouseHook();
    CancelTimers();
    if (auto* image = dynamic_cast<TViewImage*>(GetControl()))
        image->RemoveLayoutNotify(m_Entries, TLayoutNotifyEvent::Bind(this, &TPhotoView::Suspend));
    HideCursor(false);
    // The panel and the overlays are nodes in this tree: they go before the
    // tree is taken apart.
    FreeVideoPlayer();
    TPresentKivDarkenBitmap::BeforeDestruction();
}

// ---------------------------------------------------------------- set-up

TPhotoViewHeader* TPhotoView::CreatePcHeader() {
    return new TPhotoViewHeader();
}

void TPhotoView::SetupPcHeader() {
    m_PcHeader = CreatePcHeader();
    m_PcHeader->SetAlign(AlignFill, AlignFill);
    m_PcHeader->SetParentFonts(false);
    m_PcHeader->SetParentBitmaps(false);
    m_PcHeader->SetFonts(m_Assets->DisplayFonts());
    m_PcHeader->SetBitmaps(m_Assets->Bitmaps());
    m_PcHeader->SetEmbedded(false);
}

TTvHeader* TPhotoView::CreateTvHeader() {
    return new TTvHeader();
}

void TPhotoView::SetupTvHeader() {
    m_TvHeader = CreateTvHeader();
    m_TvHeader->SetAlign(AlignFill, AlignFill);
}

TPhotoViewButtonPanel* TPhotoView::CreateButtonPanel() {
    return new TPhotoViewButtonPanel();
}

void TPhotoView::SetupButtonPanel() {
    m_ButtonPanel = CreateButtonPanel();
    m_ButtonPanel->SetAlign(AlignFill, AlignFill);
}

TTvFooter* TPhotoView::CreateTvFooter() {
    return new TTvFooter();
}

void TPhotoView::SetupTvFooter() {
    m_TvFooter = CreateTvFooter();
    m_TvFooter->SetAlign(AlignFill, AlignFill);
}

TPcVideoFooter* TPhotoView::CreateVideoFooter() {
    m_StatusbarTimeoutMs = PhotoSettingInteger(PhotoSetting::StatusbarTimeout) * 1000;
    m_ErrorMessageTimeoutMs = PhotoSettingInteger(PhotoSetting::ErrorMessageTimeout) * 1000;
    return new TPcVideoFooter();
}

void TPhotoView::SetupVideoFooter() {
    m_Footer = CreateVideoFooter();
    m_Footer->SetAlign(AlignFill, AlignFill);
    m_Footer->SetFonts(m_Assets->DisplayFonts());
    // The footer also rides in the bars over a video, outside this tree.
    m_Footer->SetParentBitmaps(false);
    m_Footer->SetBitmaps(m_Assets->Bitmaps());
}

// ---------------------------------------------------------------- layout

void TPhotoView::PutIn(TKivBitmap* child, TKivBitmap* parent) {
    if (child && child->GetParent() != parent)
        child->SetParent(parent);
}

void TPhotoView::Detach(TKivBitmap* child) {
    if (child && child->GetParent())
        child->SetParent(nullptr);
}

void TPhotoView::ChangePresent(bool value) {
    const bool changed = value != Present();
    TPresentKivDarkenBitmap::ChangePresent(value);
    DisableAlign();
    try {
        const bool photo = m_ViewMode != uint8_t(TPhotoViewMode::Video);
        if (value) {
            m_HeaderBar->SetHeight(PhotoViewTallBarHeight);
            m_FooterBar->SetHeight(PhotoViewTallBarHeight);
            m_HeaderLine->SetHeight(2);
            m_FooterLine->SetHeight(2);
            Detach(m_PcHeader);
            Detach(m_ButtonPanel);
            PutIn(m_TvHeader, m_HeaderBar);
            if (photo)
                PutIn(m_TvFooter, m_FooterBar);
        } else {
            const bool embedded = IsEmbedded();
            m_HeaderBar->SetHeight(embedded ? PhotoViewTallBarHeight : PhotoViewBarHeight);
            m_FooterBar->SetHeight(embedded ? PhotoViewTallBarHeight : PhotoViewBarHeight);
            m_HeaderLine->SetHeight(embedded ? 0 : 1);
            m_FooterLine->SetHeight(embedded ? 0 : 1);
            Detach(m_TvHeader);
            Detach(m_TvFooter);
            PutIn(m_PcHeader, m_HeaderBar);
            if (photo)
                PutIn(m_ButtonPanel, m_FooterBar);
        }
        PlaceVideoPanel(false);
        m_Footer->SetPresent(value);
        if (value)
            SetShowInfo(ConfigValueAsBool(
                TPhotoConfigRegistryEditor().ReadValue(PhotoSetting::ShowInfo).value_or(TConfigValue(true))));
        else
            SetShowInfo(true);
        if (m_Footer->StatusMode() != 1)
            m_Footer->SetStatusMode(2);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
    if (changed && m_Picture)
        m_Picture->RenderImage();
}

void TPhotoView::SetEmbedded(bool value) {
    if (value == m_PcHeader->Embedded())
        return;
    m_PcHeader->SetEmbedded(value);
    ChangePresent(Present());
}

bool TPhotoView::IsEmbedded() const {
    return m_PcHeader && m_PcHeader->Embedded();
}

void TPhotoView::SetShowInfo(bool value) {
    if (m_BarsShown)
        ShowBars(false);
    m_ShowInfo = value;
    ApplyShowInfo();
    PlaceVideoPanel(false);
    if (Present()) {
        TPhotoConfigRegistryEditor editor;
        editor.WriteValue(PhotoSetting::ShowInfo, TConfigValue(value));
    }
}

void TPhotoView::ApplyShowInfo() {
    const bool visible = m_ShowInfo && m_PanelMode < uint8_t(TPhotoPanelMode::BarsOff);
    for (TKivBitmap* piece : {static_cast<TKivBitmap*>(m_HeaderBar), static_cast<TKivBitmap*>(m_FooterBar),
                              m_HeaderLine, m_FooterLine})
        piece->SetVisible(visible);
}

void TPhotoView::SetDarken(uint8_t value) {
    TPresentKivDarkenBitmap::SetDarken(value);
    m_HeaderBar->SetDarken(value);
    m_FooterBar->SetDarken(value);
    if (m_Picture)
        m_Picture->SetDarken(value);
}

// ----------------------------------------------------------------- modes

void TPhotoView::RequestViewMode(uint8_t mode) {
    if (mode != m_ViewMode)
        SetViewMode(mode);
}

void TPhotoView::RequestPanelMode(uint8_t mode) {
    if (mode != m_PanelMode)
        SetPanelMode(mode);
}

void TPhotoView::SetViewMode(uint8_t mode) {
    m_ViewMode = mode;
    if (mode == uint8_t(TPhotoViewMode::Photo)) {
        FreeVideoPlayer();
        Detach(m_Footer);
        PutIn(Present() ? static_cast<TKivBitmap*>(m_TvFooter) : m_ButtonPanel, m_FooterBar);
        if (!m_Picture)
            CreatePicture();
        HideCursor(false);
    } else if (mode == uint8_t(TPhotoViewMode::Video)) {
        if (m_Picture) {
            m_Picture->UnloadFile();
            m_Picture->RenderImage();
        }
        Detach(m_TvFooter);
        Detach(m_ButtonPanel);
        m_Footer->SetPresent(Present());
        PutIn(m_Footer, m_FooterBar);
        BindTrackbarEvents();
        if (!m_VideoPlayer) {
            SetupVideoPlayer();
            PlaceVideoPanel(true);
        }
    }
    if (!Present() && OnModeChanged)
        OnModeChanged(this);
}

void TPhotoView::SetPanelMode(uint8_t mode) {
    m_PanelMode = mode;
    ApplyShowInfo();
    if (!Present()) {
        SetMouseWatch(false);
        if (OnModeChanged)
            OnModeChanged(this);
    } else {
        Platform::Windowing::SetProcessCursor(Platform::Windowing::crNone);
    }
}

void TPhotoView::SetSuspended(bool value) {
    if (m_Picture) {
        m_Picture->SetHighQuality(!value);
        m_Picture->SetFrozen(value);
    }
    if (!m_VideoPlayer)
        return;
    if (value) {
        SetBarsShown(false);
        m_VideoPlayer->DetachVideo();
    } else {
        PlaceVideoPanel(true);
    }
}

void TPhotoView::Suspend(void*, bool changing) {
    SetSuspended(changing);
}

// ------------------------------------------------------------------ texts

void TPhotoView::SetCaption(const std::string& text) {
    m_PcHeader->SetCaption(text);
    m_TvHeader->TextLabel()->SetCaption(text);
}

void TPhotoView::SetRightText(const std::string& text) {
    m_TvFooter->RightLabel()->SetCaption(text);
    m_Footer->RightTitleLabel()->SetCaption(text);
}

void TPhotoView::SetTitle(const std::string& text) {
    m_TvFooter->LeftLabel()->SetCaption(text);
    m_Footer->SetTitle(text);
}

void TPhotoView::SetInfoText(const std::string& text) {
    m_InfoText = text;
    if (m_Picture)
        m_Picture->SetInfoText(text);
}

void TPhotoView::SetTransitions(bool value) {
    m_Transitions = value;
    if (m_Picture)
        m_Picture->SetCrossFade(value);
}

void TPhotoView::SetReadAheadCount(int32_t value) {
    m_ReadAheadCount = value;
    if (m_Picture)
        m_Picture->CacheCapacity = value;
}

// ---------------------------------------------------------------- buttons

TKivButton* TPhotoView::WindowButton() const {
    return m_PcHeader->WindowButton();
}
TKivButton* TPhotoView::CloseButton() const {
    return m_PcHeader->CloseButton();
}
TDoubleButton* TPhotoView::UpDownButton() const {
    return m_ButtonPanel->UpDownButton();
}
TDoubleButton* TPhotoView::LeftRightButton() const {
    return m_ButtonPanel->LeftRightButton();
}
TDoubleButton* TPhotoView::MinusPlusButton() const {
    return m_ButtonPanel->MinusPlusButton();
}
TKivButton* TPhotoView::FirstDotButton() const {
    return m_ButtonPanel->FirstDotButton();
}
TKivButton* TPhotoView::SecondDotButton() const {
    return m_ButtonPanel->SecondDotButton();
}
TDoubleButton* TPhotoView::VideoUpDownButton() const {
    return m_Footer->UpDownButton();
}
TKivButton* TPhotoView::VideoDotButton() const {
    return m_Footer->DotButton();
}
