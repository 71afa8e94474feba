#pragma once
// Unit KivScrollLabel: TKivScrollLabel, the animated character strip of the
// screen keyboard. The selected character sits in the middle at full size;
// its neighbours to both sides shrink linearly with their distance from the
// centre, never below 45 %. Scrolling slides the strip in five steps of 20 ms
// and then selects the neighbour; a pick flashes the selected cell (ten steps
// of 20 ms). Both run on the one clock through the label's own timer.
//
// Rows are held as Windows-1252 codes (the glyph code page of the suite):
// SetCharacters takes UTF-8 and a character outside the code page becomes
// "?". Row [1] always has the length of row [0]: a shorter upper row is
// filled from the lower row, a longer one cut, so mismatched rows from the
// settings never index past a row's end.
//
// At most one animation runs: starting a scroll, a flash or a case change
// while one runs first completes the running one at once.
//
// Ownership: the label owns its font, its cells, its timer and every child it
// shows (the cells' scaled copies).
// Thread: main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/KivButton.h"
#include "Platform/Messaging/Messaging.h"

class TKivFont;
class TKivTimer;
class TKivMessageWindow;

class TKivScrollLabel : public TKivLabel {
public:
    static constexpr int32_t CellWidth = 38;
    static constexpr int32_t CellHeight = 48;

    explicit TKivScrollLabel(TKivObjects* objects = nullptr);
    ~TKivScrollLabel() override;
    void BeforeDestruction() override;

    // lower and upper: UTF-8; see the header for their lengths.
    void SetCharacters(const std::string& lower, const std::string& upper);
    void SelectIndex(int32_t index);
    void ScrollRight();
    void ScrollLeft();
    void ToggleCase();
    void ResetCase();
    // Starts the flash and answers the selected character (its Unicode code
    // point; 0 with empty rows).
    char32_t GetSelectedChar();

    int32_t Count() const { return m_Count; }
    int32_t Position() const { return m_Position; }
    int32_t Shift() const { return m_Shift; }
    int32_t CapsLock() const { return m_CapsLock; }
    bool Busy() const { return m_Busy; }
    int32_t Step() const { return m_Step; }
    // The Windows-1252 row (0 lower, 1 upper).
    const std::string& Characters(int row) const { return m_Characters[row & 1]; }
    TKivBitmap* SelectedCell() const { return m_SelectedCell; }
    // The x of the children's left edges as laid out last (for tests and the owner).
    std::vector<int32_t> ShownCellLefts() const;

private:
    enum class TAnimation { None, Scroll, Flash };

    int32_t Row() const { return (m_Shift | m_CapsLock) ? 1 : 0; }
    int32_t Wrap(int32_t index) const;
    void FreeCells();
    void FreeShown();
    void LayoutCells(int32_t index, int32_t offset);
    TKivBitmap* MakeCell(TKivBitmap* cell, int32_t x);
    TKivBitmap* ScaledCopy(TKivBitmap* cell, int32_t scale);
    void ShowSelectedAt(int32_t scale);
    void ScrollBy(int32_t direction, int32_t duration, int32_t steps);
    void ScrollStep(TObject* sender, int64_t time, intptr_t tag);
    void Flash(int32_t duration, int32_t steps);
    void FlashStep(TObject* sender, int64_t time, intptr_t tag);
    void FinishAnimation();
    void CancelTimers();
    void Arm(void (TKivScrollLabel::*step)(TObject*, int64_t, intptr_t));
    void TimerMessage(TObject* sender, Platform::TMessage& message, bool& handled);

    std::array<std::string, 2> m_Characters;
    std::array<std::vector<TKivBitmap*>, 2> m_Cells;  // owned
    int32_t m_Count = 0;
    int32_t m_Position = 0;
    int32_t m_Steps = 0;
    int32_t m_Interval = 0;
    int32_t m_Step = 0;
    int32_t m_Direction = 0;
    int32_t m_Shift = 0;
    int32_t m_CapsLock = 0;
    TKivBitmap* m_SelectedCell = nullptr;        // one of m_Cells
    TKivMessageWindow* m_TimerWindow = nullptr;  // owned
    TKivTimer* m_Timer = nullptr;                // owned
    bool m_Busy = false;
    TAnimation m_Animation = TAnimation::None;
    TKivFont* m_OwnFont = nullptr;     // owned
    std::vector<TKivBitmap*> m_Shown;  // owned children
};
