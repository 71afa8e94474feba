#pragma once
// Unit TimeEdit: the drop-down calendar with which the photo info panel's
// date row picks a new date.
//
// TCalendar is a month grid of 7 x 7 cells drawn by the toolkit: row 0 holds
// the weekday names, rows 1 to 6 the days. The day in row r >= 1, column c is
// MonthOffset + c + (r - 1) x 7; MonthOffset (-5 to 1) puts day 1 in the first
// week row. Only a cell with a day can become current; making a cell current
// (mouse, arrow keys) sets the Day. Every change of the date runs
// UpdateCalendar and Change (OnChange). Month and year steps that would leave
// 1980 to 2099 are refused; a date outside (set by the owner) is still shown.
// Weekday and month names come from Platform/Text's format settings.
//
// TKivCalendar is its look: weekday row white on black, the chosen day black
// on white, every other cell black on grey 0x969696.
//
// TKivCalendarEx is the drop-down itself: a header (TCalendarHeader: the
// month caption, "mmmm yyyy", and an arrow pad: month back and forth, year up
// and down), the grid, and a footer with START and STOP, which hand Enter and
// Escape to the panel's key-down event (OnKeyDown) after OnStart / OnStop.
// While a panel is open every key-down of the process reaches its OnKeyDown
// through the application-wide message hook when the panel has the focus;
// the hook never swallows a key. At most one panel is open at a time (the
// unit keeps it and the hook it installed); a second one is refused.
//
// Ownership: the panel owns its parts, its fonts and its assets; the caller
// owns the panel. Thread: main thread, like every node.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "Graphics/KivButton.h"
#include "Graphics/MusicDisplay.h"
#include "Platform/Classes/Component.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Text/DateTime.h"

class TKivBitmaps;
class TKivFont;
class TKivCalendarEx;

// The twelve images of the drop-down's buttons: ARROWUP, ARROWDOWN,
// ARROWLEFT, ARROWRIGHT, START and STOP, each with the suffix "R" (normal)
// and "RA" (active), in the collection Assets (generated as TimeEditBitmaps).
class TTimeEditAssetsForm : public TComponent {
public:
    // Raises EResNotFound when the collection cannot be had.
    explicit TTimeEditAssetsForm(TComponent* owner);
    TKivBitmaps* Assets() const { return m_Assets; }

private:
    TKivBitmaps* m_Assets;
};

// The drop-down's buttons: state 0 "R", states 1 to 5 "RA".
const TKivButtonSuffixes& TimeEditButtonSuffixes();

// The date elements by index, as the grid's properties read and write them.
enum class TDateElement : int32_t { Year = 1, Month = 2, Day = 3 };

class TCalendar : public TKivBitmap {
public:
    static constexpr int32_t ColCount = 7;
    static constexpr int32_t RowCount = 7;
    static constexpr int32_t FirstYear = 1980;
    static constexpr int32_t LastYear = 2099;

    explicit TCalendar(TKivObjects* objects = nullptr);
    ~TCalendar() override;
    void BeforeDestruction() override;

    // ---- the date ----
    TDateTime CalendarDate() const { return m_CalendarDate; }
    // Stores value, UpdateCalendar, Change; UseCurrentDate is left alone.
    void SetCalendarDate(TDateTime value);
    // -1 for an index that names no element.
    int32_t GetDateElement(int32_t index) const;
    // Ignored for value <= 0, a month above 12, a day beyond the month, the
    // current value, or a date that does not exist (29 February of a common
    // year); else the date (time of day dropped) changes and Change fires.
    void SetDateElement(int32_t index, int32_t value);
    int32_t Day() const { return GetDateElement(int32_t(TDateElement::Day)); }
    int32_t Month() const { return GetDateElement(int32_t(TDateElement::Month)); }
    int32_t Year() const { return GetDateElement(int32_t(TDateElement::Year)); }
    void SetDay(int32_t value) { SetDateElement(int32_t(TDateElement::Day), value); }
    void SetMonth(int32_t value) { SetDateElement(int32_t(TDateElement::Month), value); }
    void SetYear(int32_t value) { SetDateElement(int32_t(TDateElement::Year), value); }

    // One month on (delta >= 1, counted from the month's last day) or back
    // (counted from day 1); the day is kept where the new month has it.
    void ChangeMonth(int32_t delta);
    void NextYear();
    void PrevYear();

    // ---- the grid ----
    // Row 0: the weekday's short name; else the day number, or "" outside the month.
    std::string CellText(int32_t col, int32_t row) const;
    int32_t MonthOffset() const { return m_MonthOffset; }
    bool Updating() const { return m_Updating; }
    int32_t Col() const { return m_Col; }
    int32_t Row() const { return m_Row; }
    // Makes the cell current when it may be (a day cell, and not ReadOnly),
    // then Click; false when refused.
    bool SelectCell(int32_t col, int32_t row);
    // The cell under a point of the grid; false outside every cell.
    bool CellAt(int32_t x, int32_t y, int32_t& col, int32_t& row) const;
    TRect CellRect(int32_t col, int32_t row) const;
    int32_t DefaultColWidth() const { return m_DefaultColWidth; }
    int32_t DefaultRowHeight() const { return m_DefaultRowHeight; }

    // ---- properties ----
    uint8_t StartOfWeek() const { return m_StartOfWeek; }
    // 0 = Sunday .. 6.
    void SetStartOfWeek(uint8_t value);
    bool UseCurrentDate() const { return m_UseCurrentDate; }
    // Becoming true shows today.
    void SetUseCurrentDate(bool value);
    bool ReadOnly() const { return m_ReadOnly; }
    void SetReadOnly(bool value) { m_ReadOnly = value; }
    int32_t GridLineWidth() const { return m_GridLineWidth; }
    void SetGridLineWidth(int32_t value);

    // ---- the grid's virtual operations ----
    virtual int32_t DaysPerMonth(int32_t year, int32_t month) const;
    virtual int32_t DaysThisMonth() const;
    virtual bool IsLeapYear(int32_t year) const;
    virtual void UpdateCalendar();
    virtual void Change();
    // Fires OnClick, then takes the current cell's day.
    virtual void Click();
    // The colours of a cell: (brush, text) as 0x00BBGGRR.
    virtual std::pair<uint32_t, uint32_t> CellColors(int32_t col, int32_t row) const;

    void DoBoundsChanged(bool moved, bool resized) override;
    void DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    // Arrow keys move the current cell, as the platform's grid does.
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

    TKivNotifyEvent OnChange;

protected:
    // Lays out and paints the 49 cells.
    void PaintCells();
    void SetCurrentCell(int32_t col, int32_t row);

private:
    TKivFont* CellFont(uint32_t text, uint32_t brush);
    void FreeParts();

    TDateTime m_CalendarDate = 0;
    int32_t m_MonthOffset = 1;
    bool m_Updating = false;
    uint8_t m_StartOfWeek = 0;
    bool m_UseCurrentDate = true;
    bool m_ReadOnly = false;
    int32_t m_GridLineWidth = 1;
    int32_t m_Col = 0;
    int32_t m_Row = 1;
    int32_t m_DefaultColWidth = 0;
    int32_t m_DefaultRowHeight = 0;
    std::array<TKivLabel*, ColCount * RowCount> m_Cells{};       // owned, children
    std::map<std::pair<uint32_t, uint32_t>, TKivFont*> m_Fonts;  // owned, by (text, brush)
};

class TKivCalendar : public TCalendar {
public:
    static constexpr uint32_t CellGrey = 0x969696;

    explicit TKivCalendar(TKivObjects* objects = nullptr);
    std::pair<uint32_t, uint32_t> CellColors(int32_t col, int32_t row) const override;
};

// The header strip: the month caption and the four-way arrow pad.
class TCalendarHeader : public TKivBitmap {
public:
    TCalendarHeader(TKivObjects* objects, TKivCalendarEx* owner);
    ~TCalendarHeader() override;
    void BeforeDestruction() override;

    TKivLabel* CaptionLabel() const { return m_CaptionLabel; }
    TKivBitmap* ArrowPad() const { return m_ArrowPad; }
    TKivButton* LeftButton() const { return m_LeftButton; }
    TKivButton* RightButton() const { return m_RightButton; }
    TKivButton* UpButton() const { return m_UpButton; }
    TKivButton* DownButton() const { return m_DownButton; }

private:
    void ButtonClick(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void FreeParts();

    TKivCalendarEx* m_Owner;              // not owned: it holds the header
    TKivFont* m_Font = nullptr;           // owned
    TKivLabel* m_CaptionLabel = nullptr;  // owned, as the parts below
    TKivBitmap* m_ArrowPad = nullptr;
    TKivButton* m_LeftButton = nullptr;
    TKivButton* m_RightButton = nullptr;
    TKivButton* m_UpButton = nullptr;
    TKivButton* m_DownButton = nullptr;
};

class TKivCalendarEx : public TKivBitmap {
public:
    static constexpr int32_t HeaderHeight = 40;
    static constexpr int32_t FooterHeight = 20;

    // Raises EKivFailed when another panel is open, EResNotFound without the artwork.
    explicit TKivCalendarEx(TKivObjects* objects = nullptr);
    ~TKivCalendarEx() override;
    // Removes the key hook and the open-panel reference.
    void BeforeDestruction() override;

    TDateTime GetDate() const;
    // Through the grid's SetCalendarDate: the caption follows and OnChange fires.
    void SetDate(TDateTime value);

    // The panel's key-down handling: fires OnKeyDown.
    void KeyDown(uint16_t& key, TShiftState shift);
    // Keys the window routes to the focused panel go to the grid; the hook
    // has handed them to OnKeyDown already.
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

    TKivCalendar* Calendar() const { return m_Calendar; }
    TCalendarHeader* Header() const { return m_Header; }
    TKivBitmap* FooterRoot() const { return m_FooterRoot; }
    TKivButton* StartButton() const { return m_StartButton; }
    TKivButton* StopButton() const { return m_StopButton; }
    TTimeEditAssetsForm* Assets() const { return m_Assets; }
    // The open panel, or nullptr.
    static TKivCalendarEx* OpenCalendar();

    TKivNotifyEvent OnChange;
    TKivNotifyEvent OnStart;
    TKivNotifyEvent OnStop;

private:
    friend class TCalendarHeader;
    void CalendarChange(TObject* sender);
    void FooterClick(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void HookMessage(Platform::TMessage& message, bool& handled);
    void FreeParts();

    TTimeEditAssetsForm* m_Assets = nullptr;  // owned, as the parts below
    TCalendarHeader* m_Header = nullptr;
    TKivBitmap* m_FooterRoot = nullptr;
    TKivButton* m_StartButton = nullptr;
    TKivButton* m_StopButton = nullptr;
    TKivCalendar* m_Calendar = nullptr;
    bool m_Hooked = false;
    TMethod<void(Platform::TMessage& message, bool& handled)> m_PreviousHook;
};
