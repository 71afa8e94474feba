#pragma once
// Unit DoubleButton: TDoubleButton, one on-screen button with two click
// halves (up/down, left/right, minus/plus) drawn side by side behind one
// caption. The first half is the left 45 % of the button, the second the rest.
//
// Each half has six state images: the first half's are this unit's own
// children named FirstBitmapName + suffix, the second half's are the
// button's inherited state images named BitmapName + suffix. The half under
// the mouse shows the button's live state, the other half its resting look
// (state 0), and a click records the half it hit for the owner's handler.
//
// Suffixes per state: D, R, RA, RA, RG, D (the button's table is replaced).
//
// Ownership: the button owns the first half's six image nodes and frees them
// with itself. Thread: main thread, like every node.

#include <array>
#include <cstdint>
#include <string>

#include "Graphics/KivButton.h"

class TDoubleButton : public TKivButton {
public:
    // Which half: None outside both, First the left 45 %, Second the rest.
    enum class THalf : uint8_t { None = 0, First = 1, Second = 2 };

    explicit TDoubleButton(TKivObjects* objects = nullptr);
    ~TDoubleButton() override;
    void BeforeDestruction() override;

    // Stores the first half's prefix without reloading: callers set it
    // before the second half's name, whose change reloads both halves.
    void SetFirstBitmapName(const std::string& value) { m_FirstBitmapName = value; }
    void SetSecondBitmapName(const std::string& value) { SetBitmapName(value); }
    const std::string& FirstBitmapName() const { return m_FirstBitmapName; }

    // The first half's image node of a state; nullptr outside 0 to 5.
    TKivBitmap* GetFirstStateBitmap(int32_t state) const;
    // The inherited state image (nullptr outside 0 to 5).
    TKivBitmap* GetSecondStateBitmap(int32_t state) const { return GetStateBitmap(state); }

    THalf HoverHalf() const { return m_HoverHalf; }
    // The half hit by the last click; kept until the next click.
    THalf ClickedHalf() const { return m_ClickedHalf; }

    // The half holding (x, y) in the button's coordinates. The first half is
    // Width x 0.45 rounded to the nearest integer, halves to even (55 -> 25).
    THalf HitHalf(int32_t x, int32_t y) const;

    void LoadStateBitmaps() override;
    void ApplyStateFont(int32_t state) override;
    void ShowState(int32_t state) override;

    void DoClick(TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseInside(TKivBitmap* previous) override;
    void DoMouseOutside(TKivBitmap* next) override;
    // The whole rectangle counts, not only the visible images.
    bool PointInImage(int32_t x, int32_t y) const override;

private:
    void FreeFirstStateBitmaps();

    std::array<TKivBitmap*, StateCount> m_FirstStateBitmaps{};  // owned
    std::string m_FirstBitmapName;
    THalf m_HoverHalf = THalf::None;
    THalf m_ClickedHalf = THalf::None;
};
