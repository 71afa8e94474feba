#pragma once
// Unit KivTextInput: TKivTextInput, the one-line input bar of the TV text
// entry. Closed it is a 24-pixel bar with an "up" arrow; Up opens the
// character strip (a TKivScrollLabel) above it: the input grows to 74 pixels
// and moves up by 50, so its bottom edge stays. With the strip open Left and
// Right scroll it, Select picks a character (OnKey with the character) and Up
// steps the case; Down (CloseStrip) closes it. With the strip closed Left and
// Right go to OnKey as virtual keys and Select raises OnSelect.
//
// Ownership: the input owns its strip, bar, edit box and arrows.
// Thread: main thread.

#include <cstdint>
#include <string>

#include "Graphics/KivBitmap.h"

class TKivScrollLabel;

enum class TInputKeyKind { Character, VirtualKey };
// Key: a Unicode code point (Character) or a virtual-key code (VirtualKey).
using TKivInputKeyEvent = TMethod<void(TObject* sender, uint16_t key, TInputKeyKind kind)>;

class TKivTextInput : public TKivBitmap {
public:
    // unused: kept for the callers' argument lists; the input ignores it.
    // Raises EResNotFound when the arrows' collection cannot be had.
    TKivTextInput(TKivObjects* objects, int32_t width, int32_t unused, const std::string& lower,
                  const std::string& upper);
    ~TKivTextInput() override;
    void BeforeDestruction() override;

    void Up();
    void CloseStrip();
    void MoveLeft();
    void MoveRight();
    void Select();

    TKivScrollLabel* ScrollLabel() const { return m_ScrollLabel; }
    TKivBitmap* Bar() const { return m_Bar; }
    TKivBitmap* EditBox() const { return m_EditBox; }
    TKivBitmap* UpArrow() const { return m_UpArrow; }
    TKivBitmap* DownArrow() const { return m_DownArrow; }
    TKivBitmap* LeftArrow() const { return m_LeftArrow; }
    TKivBitmap* RightArrow() const { return m_RightArrow; }
    bool StripOpen() const { return m_StripOpen; }

    TKivInputKeyEvent OnKey;
    TKivNotifyEvent OnSelect;

private:
    TKivScrollLabel* m_ScrollLabel = nullptr;  // owned, as every node below
    TKivBitmap* m_Bar = nullptr;
    TKivBitmap* m_EditBox = nullptr;
    bool m_StripOpen = false;
    TKivBitmap* m_UpArrow = nullptr;
    TKivBitmap* m_DownArrow = nullptr;
    TKivBitmap* m_LeftArrow = nullptr;
    TKivBitmap* m_RightArrow = nullptr;
};
