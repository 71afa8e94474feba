#pragma once
// Unit KivMusicInfoBody: the widgets of the info panels' body. So far the
// position bar: TKivMusicInfoTrackBar, a horizontal bar of positions 0 to 999
// with a draggable square head (TKivMusicInfoTrackBarHead). The video
// position bar of the full-screen view derives from it and replaces the head
// and the mouse handlers. (Continued in KivMusicInfoBody_TrackBar.cpp.)
//
// Layout: a left strip as wide as the left inset, a right strip as wide (3
// wide under the program file "KivNetMusic.exe", which leaves room for its
// own frame), and the bar filling the rest; the head moves inside the bar.
// The bar's free travel is R = bar width - head width - 2 x end margin; the
// head of position p sits at end margin + p x R / 999.
//
// Presentation: television draws a 2-pixel line, a 12-pixel head and a
// 3-pixel end margin; the PC 1, 10 and 2.
//
// Ownership: the track bar owns its strips, the bar and the head.
// Thread: main thread, like every node.

#include <cstdint>

#include "Graphics/MusicDisplay.h"

// A position event: (Sender, Position 0 to 999).
using TKivTrackEvent = TMethod<void(TObject* sender, int32_t position)>;

class TKivMusicInfoTrackBarHead : public TPresentKivBitmap {
public:
    explicit TKivMusicInfoTrackBarHead(TKivObjects* objects = nullptr);

    bool Highlighted() const { return m_Highlighted; }
    void SetHighlighted(bool value);
    // 0 draws plainly; otherwise black of alpha 255 - Darkness covers the head.
    uint8_t Darkness() const { return m_Darkness; }
    void SetDarkness(uint8_t value);

    // Draws the head into its image: a 1-pixel grey frame around an inner
    // square, inset by 3, white while highlighted and grey otherwise.
    virtual void PaintHead();

    void DoBoundsChanged(bool moved, bool resized) override;

private:
    bool m_Highlighted = false;
    uint8_t m_Darkness = 0;
};

class TKivMusicInfoTrackBar : public TPresentKivBitmap {
public:
    static constexpr int32_t MaxPosition = 999;
    static constexpr uint32_t Grey = 0x969696;

    explicit TKivMusicInfoTrackBar(TKivObjects* objects = nullptr);
    ~TKivMusicInfoTrackBar() override;
    void BeforeDestruction() override;

    // Ignored while locked; the head moves to p x R / 999, rounded half to even.
    void SetPosition(int32_t value);
    int32_t Position() const { return m_Position; }
    // A locked bar takes no mouse input and no position updates.
    void SetLocked(bool value) { m_Locked = value; }
    bool Locked() const { return m_Locked; }
    void SetLeftInset(int32_t value);
    int32_t LeftInset() const { return m_LeftInset; }
    void SetDarkness(uint8_t value);
    uint8_t Darkness() const { return m_Darkness; }

    int32_t LineThickness() const { return m_LineThickness; }
    int32_t HeadSize() const { return m_HeadSize; }
    int32_t EndMargin() const { return m_EndMargin; }
    bool Dragging() const { return m_Dragging; }
    // The head's offset within the free travel (0 to R).
    int32_t HeadLeft() const { return m_HeadLeft; }
    // The free travel R (may be negative for a bar narrower than its head).
    int32_t FreeTravel() const;

    TKivBitmap* Bar() const { return m_Bar; }
    TKivMusicInfoTrackBarHead* Head() const { return m_Head; }
    TKivBitmap* LeftStrip() const { return m_LeftStrip; }
    TKivBitmap* RightStrip() const { return m_RightStrip; }

    // Replaces the head by CreateHeadObject's, aligned and wired like the bar.
    virtual void SetupHead();
    virtual TKivMusicInfoTrackBarHead* CreateHeadObject();
    virtual void BarMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void BarMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void BarMouseInside(TObject* sender, TKivBitmap* node);
    virtual void BarMouseOutside(TObject* sender, TKivBitmap* node);
    void BarMouseMove(TObject* sender, TShiftState shift, int32_t x, int32_t y);

    // Draws the bar: grey up to the head and at the end cap, the line from
    // the head to the end cap, then the darkness cover.
    virtual void PaintBar();

    void ChangePresent(bool value) override;
    // The bar's area shifted by the left inset.
    bool ContainsPoint(int32_t x, int32_t y) const override;

    TKivTrackEvent OnTrackStart;
    TKivTrackEvent OnTrack;
    TKivTrackEvent OnTrackEnd;

private:
    void FreeParts();
    void MoveHead(int32_t x);
    // The head offset for a mouse x of sender, and the position it stands
    // for (0 when the travel is 0); the position is limited to 0 to 999.
    int32_t MouseToHead(TObject* sender, int32_t x) const;
    int32_t HeadToPosition(int32_t x) const;
    void BarResized(TObject* sender);
    void Relayout();
    void WireEvents(TKivBitmap* node);

    TKivBitmap* m_LeftStrip = nullptr;            // owned
    TKivBitmap* m_RightStrip = nullptr;           // owned
    TKivBitmap* m_Bar = nullptr;                  // owned
    TKivMusicInfoTrackBarHead* m_Head = nullptr;  // owned, a child of the bar
    int32_t m_LeftInset = 20;
    int32_t m_LineThickness = 1;
    int32_t m_HeadSize = 10;
    int32_t m_EndMargin = 2;
    int32_t m_Position = 0;
    int32_t m_HeadLeft = 0;
    uint8_t m_Darkness = 0;
    bool m_Dragging = false;
    bool m_Locked = false;
};
