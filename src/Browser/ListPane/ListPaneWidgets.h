#pragma once
// Unit ListPaneWidgets: the small nodes a list pane's header and footer are
// built from: the view icon, the press-and-hold "New" button, the capacity
// bar and its text, the busy animation with its moving bar, and the scroll
// arrow button.
//
// Timers: TNewButton and TMusicSearchProgress schedule one-shot callbacks on
// the hosting window's TKivTimer (the suite's clock); each keeps its pending
// entry on a list of its own, so an entry goes, uncalled, with its node. A
// node at rest keeps nothing pending.
//
// Thread: main thread, like every node; the timer callbacks run there too.

#include <cstdint>
#include <string>

#include "Graphics/KivButton.h"
#include "KivMediaCommunication/KivTimer.h"

// The icon of the current view in the header: the image named BitmapName,
// dimmed while State is 0, framed while the mouse is over it otherwise.
class TMusicViewIcon : public TKivBitmap {
public:
    explicit TMusicViewIcon(TKivObjects* objects = nullptr);

    uint8_t State() const { return m_State; }
    void SetState(uint8_t value);
    // Shares the image named BitmapName again and draws the look of State and
    // the mouse over it (a private copy when it draws on it).
    void Refresh();

    void ApplyBitmapName(const std::string& value) override;
    void ApplyBitmaps(TKivBitmaps* value) override;
    void DoMouseInside(TKivBitmap* previous) override;
    void DoMouseOutside(TKivBitmap* next) override;
    // Only the 45 x 45 square 8 pixels right of the image's left edge.
    bool PointInImage(int32_t x, int32_t y) const override;
    // Keyed by the image's top-left colour, 24-bit onto 24-bit only.
    void DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override;

    static constexpr int32_t HitOffset = 8, HitSize = 45;

private:
    bool MouseOver() const;

    uint8_t m_State = 0;
};

// A button whose mouse-down waits for a 250 ms hold: a shorter press is an
// ordinary click, a longer one delivers OnMouseDown (with the press's
// arguments) at 250 ms and no click.
class TNewButton : public TKivButton {
public:
    static constexpr int32_t HoldMs = 250;

    explicit TNewButton(TKivObjects* objects = nullptr);
    ~TNewButton() override;
    void BeforeDestruction() override;

    // 1 from the press until the hold delivered the mouse-down.
    uint8_t Pending() const { return m_Pending; }
    bool HoldScheduled() const;

    void DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoCaptureRelease(TKivBitmap* next) override;
    void DoClick(TShiftState shift, int32_t x, int32_t y) override;

private:
    void HoldElapsed(TObject* sender, int64_t time, intptr_t tag);
    TKivTimerEvent HoldEvent() { return TKivTimerEvent::Bind(this, &TNewButton::HoldElapsed); }
    void CancelHold();
    TKivTimer* Timer() const;

    uint8_t m_Pending = 0;
    TMouseButton m_Button = mbLeft;
    TShiftState m_Shift = 0;
    int32_t m_X = 0, m_Y = 0;
    TKivObjects* m_HoldEntries = nullptr;  // owned: the pending hold goes with the button
};

// The used share of the storage as a bar: framed (a frame and a fill) or
// segmented (a fill and every other segment after it).
class TCapacityBar : public TKivBitmap {
public:
    explicit TCapacityBar(TKivObjects* objects = nullptr);

    uint8_t Segmented() const { return m_Segmented; }
    int32_t SegmentWidth() const { return m_SegmentWidth; }
    uint32_t BarColor() const { return m_BarColor; }
    uint8_t Percent() const { return m_Percent; }
    void SetSegmented(uint8_t value);
    void SetSegmentWidth(int32_t value);
    void SetBarColor(uint32_t value);
    // Limited to 100.
    void SetPercent(uint8_t value);
    // Draws the bar into the image (nothing while hidden or outside a pane).
    void Draw();

    void DoBoundsChanged(bool moved, bool resized) override;

    // The colour of a full bar in framed style.
    static constexpr uint32_t FullColor = 0x32FF;

private:
    uint8_t m_Segmented = 0;
    int32_t m_SegmentWidth = 5;
    uint8_t m_Percent = 0;
    uint32_t m_BarColor = 0x707070;
};

// Percent x width / 101 rounded to the nearest integer: the filled width of a
// bar (the divisor is 101, so a bar never looks full below 100 %).
int32_t CapacityFillWidth(uint8_t percent, int32_t width);

// The capacity as text: text 1178 and the percentage.
class TCapacityBarLabel : public TKivLabel {
public:
    explicit TCapacityBarLabel(TKivObjects* objects = nullptr);

    uint8_t Percent() const { return m_Percent; }
    uint8_t Warning() const { return m_Warning; }
    void SetPercent(uint8_t value);
    void ApplyFonts(TKivFonts* value) override;

    static constexpr int32_t FontNormal = 48, FontWarning = 51;

private:
    uint8_t m_Percent = 0;
    uint8_t m_Warning = 0;
};

// A bar of BarLength pixels that moves to and fro across the image, one step
// every Interval milliseconds while started, visible and in a window.
class TMusicSearchProgress : public TKivBitmap {
public:
    explicit TMusicSearchProgress(TKivObjects* objects = nullptr);
    ~TMusicSearchProgress() override;
    void BeforeDestruction() override;

    uint8_t Reverse = 0;
    int32_t Step = 0;
    int32_t Position = 0;
    uint8_t Vertical = 0;
    int32_t Interval = 50;
    int32_t BarLength = 8;
    uint8_t Alpha = 15;
    uint32_t BarColor = 255;

    void Start();
    void Stop();
    bool TickPending() const;
    // One step of the bar (what the timer runs).
    void Tick();
    // The colour of the enclosing list pane, 0 outside one.
    uint32_t BackgroundColor() const;

    void DoBoundsChanged(bool moved, bool resized) override;

private:
    void TickElapsed(TObject* sender, int64_t time, intptr_t tag);
    TKivTimerEvent TickEvent() { return TKivTimerEvent::Bind(this, &TMusicSearchProgress::TickElapsed); }
    void Schedule(int32_t delayMs);
    TKivTimer* Timer() const;

    TKivObjects* m_TickEntries = nullptr;  // owned: the pending tick goes with the node
};

// A node whose visibility is its busy state.
class TBusy : public TKivBitmap {
public:
    explicit TBusy(TKivObjects* objects = nullptr) : TKivBitmap(objects) {}
    virtual void SetBusy(bool value);
    bool IsBusy() const { return Visible(); }
};

// The header's busy sign: a thin vertical moving bar, running while busy.
class TBusyAnimation : public TBusy {
public:
    explicit TBusyAnimation(TKivObjects* objects = nullptr);
    ~TBusyAnimation() override;
    void BeforeDestruction() override;
    void SetBusy(bool value) override;
    TMusicSearchProgress* Progress() const { return m_Progress; }

private:
    TMusicSearchProgress* m_Progress = nullptr;  // owned
};

// The scroll arrow of header and footer: its whole client area takes the mouse.
class TDisplayScrollButton : public TKivButton {
public:
    explicit TDisplayScrollButton(TKivObjects* objects = nullptr) : TKivButton(objects) {}
    bool PointInImage(int32_t x, int32_t y) const override { return ContainsPoint(x, y); }
};
