#include "Browser/ListPane/ListPaneWidgets.h"

#include <algorithm>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/System/Clock.h"

namespace {

constexpr uint8_t AlignCentre = 2, AlignFill = 4;
constexpr uint8_t DimmedAlpha = 0x80;
constexpr uint32_t OuterFrameColor = 0x505050, InnerFrameColor = 0x404040;
constexpr int32_t ProgressStep = 10, StartDelayMs = 5;

TKivTimer* WindowTimer(const TKivBitmap* node) {
    auto* image = dynamic_cast<TKivImage*>(node->GetControl());
    return image ? image->GetTimer() : nullptr;
}

int64_t Now() {
    return static_cast<int64_t>(Platform::Clock().Ticks());
}

const TMusicListViewEx* EnclosingPane(const TKivBitmap* node) {
    for (const TKivBitmap* p = node->GetParent(); p; p = p->GetParent())
        if (auto* pane = dynamic_cast<const TMusicListViewEx*>(p))
            return pane;
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ view icon

TMusicViewIcon::TMusicViewIcon(TKivObjects* objects) : TKivBitmap(objects) {}

void TMusicViewIcon::SetState(uint8_t value) {
    if (value == m_State)
        return;
    m_State = value;
    Refresh();
}

bool TMusicViewIcon::MouseOver() const {
    return GetControl() && GetControl()->GetMouseInside() == this;
}

void TMusicViewIcon::Refresh() {
    if (IsDestroying())
        return;
    TKivBitmap* source = FindBitmap();
    if (!source) {
        SetImageSize(0, 0);
        return;
    }
    ShareImage(source);
    if (m_State == 0) {
        // Drawn on a copy: the collection's image is shared by every pane.
        MakeImageUnique(true);
        for (int32_t y = 0; y < ImageHeight(); ++y)
            for (int32_t x = 0; x < ImageWidth(); ++x) {
                const uint32_t p = GetPixel(x, y);
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    out |= (((p >> shift) & 0xFF) * (255u - DimmedAlpha) / 255u) << shift;
                SetPixel(x, y, out);
            }
    } else if (MouseOver()) {
        MakeImageUnique(true);
        FrameRect(Bounds(10, 0, 46, 46), 1, 1, OuterFrameColor);
        FrameRect(Bounds(11, 1, 44, 44), 1, 1, InnerFrameColor);
    }
    Invalidate();
}

void TMusicViewIcon::ApplyBitmapName(const std::string& value) {
    TKivBitmap::ApplyBitmapName(value);
    Refresh();
}

void TMusicViewIcon::ApplyBitmaps(TKivBitmaps* value) {
    TKivBitmap::ApplyBitmaps(value);
    Refresh();
}

void TMusicViewIcon::DoMouseInside(TKivBitmap* previous) {
    Refresh();
    TKivBitmap::DoMouseInside(previous);
}

void TMusicViewIcon::DoMouseOutside(TKivBitmap* next) {
    Refresh();
    TKivBitmap::DoMouseOutside(next);
}

bool TMusicViewIcon::PointInImage(int32_t x, int32_t y) const {
    const int32_t left = ImageLeft() + HitOffset, top = ImageTop();
    return x >= left && y >= top && x < left + HitSize && y < top + HitSize;
}

void TMusicViewIcon::DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect, const TRect&) {
    if (PixelFormat() != pf24bit || target->PixelFormat() != pf24bit || !Routines() || IsEmpty())
        return;
    const uint32_t key = GetPixel(0, 0);
    Routines()->CopyKeyed(&target->GetWritableImageData(), &GetImageData(), destRect.Left, destRect.Top,
                          destRect.Width(), destRect.Height(), srcRect.Left, srcRect.Top, key);
}

// ------------------------------------------------------------------ New button

TNewButton::TNewButton(TKivObjects* objects) : TKivButton(objects) {}

TNewButton::~TNewButton() {
    TObject::Free(m_HoldEntries);
    m_HoldEntries = nullptr;
}

void TNewButton::BeforeDestruction() {
    TObject::Free(m_HoldEntries);
    m_HoldEntries = nullptr;
    TKivButton::BeforeDestruction();
}

TKivTimer* TNewButton::Timer() const {
    return WindowTimer(this);
}

bool TNewButton::HoldScheduled() const {
    TKivTimer* timer = Timer();
    return timer && timer->Contains(const_cast<TNewButton*>(this)->HoldEvent());
}

void TNewButton::CancelHold() {
    if (TKivTimer* timer = Timer())
        timer->Remove(HoldEvent());
}

void TNewButton::DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // The pressed look now, the mouse-down only once the hold is long enough.
    const TKivMouseButtonEvent held = OnMouseDown;
    OnMouseDown = TKivMouseButtonEvent();
    try {
        TKivButton::DoMouseDown(button, shift, x, y);
    } catch (...) {
        OnMouseDown = held;
        throw;
    }
    OnMouseDown = held;
    m_Button = button;
    m_Shift = shift;
    m_X = x;
    m_Y = y;
    m_Pending = 1;
    if (TKivTimer* timer = Timer()) {
        if (!m_HoldEntries)
            m_HoldEntries = new TKivObjects(this);
        timer->Remove(HoldEvent());
        timer->Add(m_HoldEntries, Now() + HoldMs, HoldEvent(), 0);
    }
}

void TNewButton::HoldElapsed(TObject*, int64_t, intptr_t) {
    m_Pending = 0;
    if (OnMouseDown)
        OnMouseDown(this, m_Button, m_Shift, m_X, m_Y);
}

void TNewButton::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    CancelHold();
    TKivButton::DoMouseUp(button, shift, x, y);
}

void TNewButton::DoCaptureRelease(TKivBitmap* next) {
    CancelHold();
    TKivButton::DoCaptureRelease(next);
}

void TNewButton::DoClick(TShiftState shift, int32_t x, int32_t y) {
    CancelHold();
    // A held press already delivered its mouse-down; it is no click.
    if (m_Pending == 0)
        return;
    TKivButton::DoClick(shift, x, y);
}

// ------------------------------------------------------------------ capacity bar

int32_t CapacityFillWidth(uint8_t percent, int32_t width) {
    if (width <= 0)
        return 0;
    return static_cast<int32_t>((2 * int64_t(percent) * width + 101) / 202);
}

TCapacityBar::TCapacityBar(TKivObjects* objects) : TKivBitmap(objects) {
    SetImageAlign(AlignFill, AlignFill);
    SetSizeMode(smImageFollowsBounds);
}

void TCapacityBar::SetSegmented(uint8_t value) {
    if (value == m_Segmented)
        return;
    m_Segmented = value;
    Draw();
}

void TCapacityBar::SetSegmentWidth(int32_t value) {
    if (value == m_SegmentWidth)
        return;
    m_SegmentWidth = value;
    Draw();
}

void TCapacityBar::SetBarColor(uint32_t value) {
    if (value == m_BarColor)
        return;
    m_BarColor = value;
    Draw();
}

void TCapacityBar::SetPercent(uint8_t value) {
    value = std::min<uint8_t>(value, 100);
    if (value == m_Percent)
        return;
    m_Percent = value;
    Draw();
}

void TCapacityBar::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (resized)
        Draw();
}

void TCapacityBar::Draw() {
    const TMusicListViewEx* pane = EnclosingPane(this);
    if (!Visible() || !pane || IsDestroying())
        return;
    const int32_t w = ImageWidth(), h = ImageHeight();
    if (w <= 0 || h <= 0)
        return;
    FillRect(GetImageRect(), pane->Color());
    if (m_Segmented == 0) {
        FrameRect(GetImageRect(), 1, 1, m_BarColor);
        if (m_Percent >= 100)
            FillRect(Bounds(1, 1, w - 2, h - 2), FullColor);
        else
            FillRect(Bounds(1, 1, CapacityFillWidth(m_Percent, w - 2), h - 2), m_BarColor);
    } else if (m_Percent >= 100) {
        FillRect(GetImageRect(), m_BarColor);
    } else {
        const int32_t fill = CapacityFillWidth(m_Percent, w);
        FillRect(Bounds(0, 0, fill, h), m_BarColor);
        const int32_t segment = std::max(1, m_SegmentWidth);
        const int32_t k = fill / segment;
        for (int32_t x = (k % 2 == 0 ? k + 1 : k) * segment; x < w; x += 2 * segment)
            FillRect(Bounds(x, 0, std::min(segment, w - x), h), m_BarColor);
    }
    Invalidate();
}

// ------------------------------------------------------------------ capacity label

TCapacityBarLabel::TCapacityBarLabel(TKivObjects* objects) : TKivLabel(objects) {
    SetPercent(0);
}

void TCapacityBarLabel::SetPercent(uint8_t value) {
    m_Warning = 0;
    ApplyFonts(Fonts());
    m_Percent = std::min<uint8_t>(value, 100);
    const std::string prefix = GetString(TTextId::CapacityUsed);
    if (m_Percent >= 100)
        SetCaption(prefix + " ---");
    else if (m_Percent < 10)
        SetCaption(prefix + "__" + std::to_string(m_Percent) + "%");
    else
        SetCaption(prefix + "_" + std::to_string(m_Percent) + "%");
}

void TCapacityBarLabel::ApplyFonts(TKivFonts* value) {
    TKivLabel::ApplyFonts(value);
    if (IsDestroying())
        return;
    TKivFont* font = value ? value->Font(m_Warning ? FontWarning : FontNormal) : nullptr;
    if (font != Font())
        SetFont(font);
}

// ------------------------------------------------------------------ moving bar

TMusicSearchProgress::TMusicSearchProgress(TKivObjects* objects) : TKivBitmap(objects) {}

TMusicSearchProgress::~TMusicSearchProgress() {
    TObject::Free(m_TickEntries);
    m_TickEntries = nullptr;
}

void TMusicSearchProgress::BeforeDestruction() {
    TObject::Free(m_TickEntries);
    m_TickEntries = nullptr;
    TKivBitmap::BeforeDestruction();
}

TKivTimer* TMusicSearchProgress::Timer() const {
    return WindowTimer(this);
}

bool TMusicSearchProgress::TickPending() const {
    TKivTimer* timer = Timer();
    return timer && timer->Contains(const_cast<TMusicSearchProgress*>(this)->TickEvent());
}

uint32_t TMusicSearchProgress::BackgroundColor() const {
    const TMusicListViewEx* pane = EnclosingPane(this);
    return pane ? pane->Color() : 0;
}

void TMusicSearchProgress::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (!resized)
        return;
    if (ImageWidth() != Width())
        SetImageWidth(Width());
    if (Reverse) {
        Step = -ProgressStep;
        Position = Vertical ? ImageHeight() : ImageWidth();
    } else {
        Step = ProgressStep;
        Position = 0;
    }
}

void TMusicSearchProgress::Schedule(int32_t delayMs) {
    TKivTimer* timer = Timer();
    if (!timer || timer->Contains(TickEvent()))
        return;
    if (!m_TickEntries)
        m_TickEntries = new TKivObjects(this);
    timer->Add(m_TickEntries, Now() + delayMs, TickEvent(), 0);
}

void TMusicSearchProgress::Start() {
    if (!GetControl() || TickPending())
        return;
    FillRect(GetImageRect(), BackgroundColor());
    Schedule(StartDelayMs);
}

void TMusicSearchProgress::Stop() {
    if (!GetControl())
        return;
    FillRect(GetImageRect(), BackgroundColor());
    if (TKivTimer* timer = Timer())
        timer->Remove(TickEvent());
}

void TMusicSearchProgress::TickElapsed(TObject*, int64_t, intptr_t) {
    Tick();
}

void TMusicSearchProgress::Tick() {
    if (!Visible() || !GetControl())
        return;
    if (Step == 0)
        Step = ProgressStep;
    Position += Step;
    const int32_t end = Vertical ? ImageHeight() : ImageWidth();
    if (Position < 0) {
        Position = 0;
        Step = ProgressStep;
    } else if (Position >= end) {
        Position = end - BarLength;
        Step = -ProgressStep;
    }
    FillRect(GetImageRect(), (BackgroundColor() & 0xFFFFFF) | (uint32_t(Alpha) << 24));
    if (Vertical)
        FillRect(Bounds(0, Position, ImageWidth(), BarLength), BarColor);
    else
        FillRect(Bounds(Position, 0, BarLength, ImageHeight()), BarColor);
    Repaint();
    Schedule(Interval);
}

// ------------------------------------------------------------------ busy

void TBusy::SetBusy(bool value) {
    if (value != Visible())
        SetVisible(value);
}

TBusyAnimation::TBusyAnimation(TKivObjects* objects) : TBusy(objects) {
    SetTransparent(true);
    SetBounds(0, 0, 3, 60);
    m_Progress = new TMusicSearchProgress();
    m_Progress->SetAlign(AlignFill, AlignCentre);
    m_Progress->SetHeight(40);
    m_Progress->SetSizeMode(smImageFollowsBounds);
    m_Progress->BarLength = 5;
    m_Progress->Interval = 150;
    m_Progress->Alpha = 200;
    m_Progress->Vertical = 1;
    m_Progress->BarColor = 255;
    m_Progress->SetParent(this);
    SetVisible(false);
}

TBusyAnimation::~TBusyAnimation() {
    TObject::Free(m_Progress);
    m_Progress = nullptr;
}

void TBusyAnimation::BeforeDestruction() {
    TObject::Free(m_Progress);
    m_Progress = nullptr;
    TBusy::BeforeDestruction();
}

void TBusyAnimation::SetBusy(bool value) {
    if (value == IsBusy())
        return;
    TBusy::SetBusy(value);
    if (!m_Progress)
        return;
    if (value)
        m_Progress->Start();
    else
        m_Progress->Stop();
}
