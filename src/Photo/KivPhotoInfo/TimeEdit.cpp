// The drop-down calendar: the month grid, its look, the header and the panel.

#include "Photo/KivPhotoInfo/TimeEdit.h"

#include <cmath>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/Forms.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "KivMediaCommunication/KivException.h"
#include "Photo/KivPhotoInfo/KivInfoAlign.h"
#include "Platform/Windowing/Windowing.h"

using namespace KivInfoAlign;
namespace W = Platform::Windowing;

namespace {

// The toolkit's codes for a child placed at an edge without taking room.
constexpr uint8_t AlignEdgeStart = 5;
constexpr uint8_t AlignEdgeEnd = 6;
constexpr const char* CalendarFace = "Verdana";
constexpr int32_t CellFontHeight = -11;
constexpr uint32_t HeaderTextColor = 255;

// The one open panel and whether its hook is in.
TKivCalendarEx* g_OpenCalendar = nullptr;

TKivButton* MakeButton(TKivBitmap* parent, const char* name, uint8_t horz, uint8_t vert, int32_t width,
                       int32_t height, const TKivMouseEvent& click) {
    auto* button = new TKivButton();
    button->SetAlign(horz, vert);
    button->SetBounds(0, 0, width, height);
    button->SetColor(0);
    for (int32_t state = 0; state < TKivButton::StateCount; ++state)
        button->SetStateSuffix(state, TimeEditButtonSuffixes()[size_t(state)]);
    button->SetBitmapName(name);
    button->OnClick = click;
    button->SetParent(parent);
    return button;
}

}  // namespace

const TKivButtonSuffixes& TimeEditButtonSuffixes() {
    static const TKivButtonSuffixes suffixes{"R", "RA", "RA", "RA", "RA", "RA"};
    return suffixes;
}

TTimeEditAssetsForm::TTimeEditAssetsForm(TComponent* owner)
    : TComponent(owner), m_Assets(CreateAssetCollection(this, "TimeEditBitmaps")) {}

// ------------------------------------------------------------------- grid

TCalendar::TCalendar(TKivObjects* objects) : TKivBitmap(objects) {
    SetColor(0xFFFFFF);
    for (TKivLabel*& cell : m_Cells) {
        cell = new TKivLabel();
        cell->SetIgnoreMouse(true);
        cell->SetImageAlign(AlignCentre, AlignCentre);
        cell->SetParent(this);
    }
    m_CalendarDate = Date();
    UpdateCalendar();
}

TCalendar::~TCalendar() {
    FreeParts();
}

void TCalendar::BeforeDestruction() {
    FreeParts();
    TKivBitmap::BeforeDestruction();
}

void TCalendar::FreeParts() {
    for (TKivLabel*& cell : m_Cells) {
        if (cell)
            cell->SetFont(nullptr);
        FreeAndNil(cell);
    }
    for (auto& [key, font] : m_Fonts) TObject::Free(font);
    m_Fonts.clear();
}

void TCalendar::SetCalendarDate(TDateTime value) {
    m_CalendarDate = value;
    UpdateCalendar();
    Change();
}

int32_t TCalendar::GetDateElement(int32_t index) const {
    int year = 0, month = 0, day = 0;
    DecodeDate(m_CalendarDate, year, month, day);
    switch (TDateElement(index)) {
        case TDateElement::Year:
            return year;
        case TDateElement::Month:
            return month;
        case TDateElement::Day:
            return day;
    }
    return -1;
}

void TCalendar::SetDateElement(int32_t index, int32_t value) {
    if (value <= 0)
        return;
    int year = 0, month = 0, day = 0;
    DecodeDate(m_CalendarDate, year, month, day);
    switch (TDateElement(index)) {
        case TDateElement::Year:
            if (value == year)
                return;
            year = value;
            break;
        case TDateElement::Month:
            if (value > 12 || value == month)
                return;
            month = value;
            break;
        case TDateElement::Day:
            if (value > DaysThisMonth() || value == day)
                return;
            day = value;
            break;
        default:
            return;
    }
    // 29 February carried into a common year names no day: refused rather
    // than raised out of a key or click handler.
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        return;
    m_CalendarDate = date;
    m_UseCurrentDate = false;
    UpdateCalendar();
    Change();
}

void TCalendar::ChangeMonth(int32_t delta) {
    int year = 0, month = 0, day = 0;
    DecodeDate(m_CalendarDate, year, month, day);
    const TDateTime start =
        delta >= 1 ? EncodeDate(year, month, DaysPerMonth(year, month)) : EncodeDate(year, month, 1);
    int newYear = 0, newMonth = 0, newDay = 0;
    DecodeDate(start + delta, newYear, newMonth, newDay);
    if (newYear < FirstYear || newYear > LastYear)
        return;
    const int32_t days = DaysPerMonth(newYear, newMonth);
    SetCalendarDate(EncodeDate(newYear, newMonth, day < days ? day : days));
}

void TCalendar::NextYear() {
    if (Year() >= LastYear)
        return;
    if (IsLeapYear(Year()) && Month() == 2 && Day() == 29)
        SetDay(28);
    SetYear(Year() + 1);
}

void TCalendar::PrevYear() {
    if (Year() <= FirstYear)
        return;
    if (IsLeapYear(Year()) && Month() == 2 && Day() == 29)
        SetDay(28);
    SetYear(Year() - 1);
}

int32_t TCalendar::DaysPerMonth(int32_t year, int32_t month) const {
    static constexpr int32_t Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return Days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int32_t TCalendar::DaysThisMonth() const {
    return DaysPerMonth(Year(), Month());
}

bool TCalendar::IsLeapYear(int32_t year) const {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::string TCalendar::CellText(int32_t col, int32_t row) const {
    if (row == 0)
        return DefaultFormatSettings().ShortDayNames[(m_StartOfWeek + col) % 7];
    const int32_t day = m_MonthOffset + col + (row - 1) * 7;
    if (day < 1 || day > DaysThisMonth())
        return std::string();
    return std::to_string(day);
}

void TCalendar::UpdateCalendar() {
    m_Updating = true;
    int year = 0, month = 0, day = 0;
    DecodeDate(std::floor(m_CalendarDate) + 0.02, year, month, day);
    TDateTime first = 0;
    if (TryEncodeDate(year, month, 1, first)) {
        m_MonthOffset = 2 - ((DayOfWeek(first) - m_StartOfWeek + 7) % 7);
        // A month beginning on the last column starts in the first week row.
        if (m_MonthOffset == 2)
            m_MonthOffset = -5;
        SetCurrentCell((day - m_MonthOffset) % 7, (day - m_MonthOffset) / 7 + 1);
    }
    PaintCells();
    m_Updating = false;
}

void TCalendar::Change() {
    if (OnChange)
        OnChange(this);
}

void TCalendar::Click() {
    if (OnClick)
        OnClick(this, 0, 0, 0);
    const std::string text = CellText(m_Col, m_Row);
    if (!text.empty())
        SetDay(std::stoi(text));
}

bool TCalendar::SelectCell(int32_t col, int32_t row) {
    if (col < 0 || col >= ColCount || row < 1 || row >= RowCount)
        return false;
    if (!(m_Updating || !m_ReadOnly) || CellText(col, row).empty())
        return false;
    SetCurrentCell(col, row);
    Click();
    PaintCells();
    return true;
}

void TCalendar::SetCurrentCell(int32_t col, int32_t row) {
    m_Col = col;
    m_Row = row;
}

void TCalendar::SetStartOfWeek(uint8_t value) {
    if (value == m_StartOfWeek || value > 6)
        return;
    m_StartOfWeek = value;
    UpdateCalendar();
}

void TCalendar::SetUseCurrentDate(bool value) {
    if (value == m_UseCurrentDate)
        return;
    m_UseCurrentDate = value;
    if (value) {
        m_CalendarDate = Date();
        UpdateCalendar();
    }
}

void TCalendar::SetGridLineWidth(int32_t value) {
    if (value < 0 || value == m_GridLineWidth)
        return;
    m_GridLineWidth = value;
    DoBoundsChanged(false, true);
}

TRect TCalendar::CellRect(int32_t col, int32_t row) const {
    const int32_t left = col * (m_DefaultColWidth + m_GridLineWidth);
    const int32_t top = row * (m_DefaultRowHeight + m_GridLineWidth);
    return TRect{left, top, left + m_DefaultColWidth, top + m_DefaultRowHeight};
}

bool TCalendar::CellAt(int32_t x, int32_t y, int32_t& col, int32_t& row) const {
    for (row = 0; row < RowCount; ++row)
        for (col = 0; col < ColCount; ++col) {
            const TRect r = CellRect(col, row);
            if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                return true;
        }
    return false;
}

std::pair<uint32_t, uint32_t> TCalendar::CellColors(int32_t col, int32_t row) const {
    if (row == 0)
        return {0xC0C0C0, 0};
    if (col == m_Col && row == m_Row)
        return {0x800000, 0xFFFFFF};
    return {Color(), 0};
}

TKivFont* TCalendar::CellFont(uint32_t text, uint32_t brush) {
    TKivFont*& font = m_Fonts[{text, brush}];
    if (!font) {
        font = new TKivFont(nullptr);
        font->GdiFont().SetName(CalendarFace);
        font->GdiFont().SetHeight(CellFontHeight);
        font->GdiFont().SetColor(text);
        font->GdiColor = brush;
    }
    return font;
}

void TCalendar::PaintCells() {
    if (!m_Cells[0])
        return;
    for (int32_t row = 0; row < RowCount; ++row)
        for (int32_t col = 0; col < ColCount; ++col) {
            TKivLabel* cell = m_Cells[size_t(row * ColCount + col)];
            const TRect r = CellRect(col, row);
            const auto [brush, text] = CellColors(col, row);
            cell->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            cell->SetColor(brush);
            cell->SetFont(CellFont(text, brush));
            cell->SetCaption(CellText(col, row));
        }
    Invalidate();
}

void TCalendar::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (!resized)
        return;
    m_DefaultColWidth = (Width() - 6 * m_GridLineWidth) / 7;
    m_DefaultRowHeight = (Height() - 6 * m_GridLineWidth) / 7;
    PaintCells();
}

void TCalendar::DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TKivBitmap::DoMouseDown(button, shift, x, y);
    int32_t col = 0, row = 0;
    if (button == mbLeft && CellAt(x, y, col, row))
        SelectCell(col, row);
}

void TCalendar::DoKeyDown(uint16_t& key, TShiftState shift) {
    TKivBitmap::DoKeyDown(key, shift);
    int32_t col = m_Col, row = m_Row;
    switch (key) {
        case W::VK_LEFT:
            --col;
            break;
        case W::VK_RIGHT:
            ++col;
            break;
        case W::VK_UP:
            --row;
            break;
        case W::VK_DOWN:
            ++row;
            break;
        default:
            return;
    }
    SelectCell(col, row);
}

// ------------------------------------------------------------------- look

TKivCalendar::TKivCalendar(TKivObjects* objects) : TCalendar(objects) {
    SetColor(0);
    SetUseCurrentDate(true);
    PaintCells();
}

std::pair<uint32_t, uint32_t> TKivCalendar::CellColors(int32_t col, int32_t row) const {
    if (row == 0)
        return {0, 0xFFFFFF};
    if (col == Col() && row == Row())
        return {0xFFFFFF, 0};
    return {CellGrey, 0};
}

// ----------------------------------------------------------------- header

TCalendarHeader::TCalendarHeader(TKivObjects* objects, TKivCalendarEx* owner)
    : TKivBitmap(objects), m_Owner(owner) {
    m_Font = new TKivFont(nullptr);
    m_Font->GdiFont().SetName(CalendarFace);
    m_Font->GdiFont().SetHeight(-13);
    m_Font->GdiFont().SetColor(HeaderTextColor);
    m_Font->GdiColor = 0;
    SetColor(0);
    m_ArrowPad = new TKivBitmap();
    m_ArrowPad->SetTransparent(true);
    m_ArrowPad->SetBounds(0, 0, 20, 20);
    m_ArrowPad->SetAlign(AlignEnd, AlignCentre);
    m_ArrowPad->SetMarginRight(5);
    m_ArrowPad->SetParent(this);
    const TKivMouseEvent click = TKivMouseEvent::Bind(this, &TCalendarHeader::ButtonClick);
    m_UpButton = MakeButton(m_ArrowPad, "ARROWUP", AlignCentre, AlignStart, 10, 5, click);
    m_DownButton = MakeButton(m_ArrowPad, "ARROWDOWN", AlignCentre, AlignEnd, 10, 5, click);
    m_RightButton = MakeButton(m_ArrowPad, "ARROWRIGHT", AlignEdgeEnd, AlignCentre, 5, 10, click);
    m_LeftButton = MakeButton(m_ArrowPad, "ARROWLEFT", AlignEdgeStart, AlignCentre, 5, 10, click);
    m_CaptionLabel = new TKivLabel();
    m_CaptionLabel->SetAlign(AlignCentre, AlignCentre);
    m_CaptionLabel->SetImageAlign(AlignCentre, AlignCentre);
    m_CaptionLabel->SetSizeMode(smBoundsFollowImage);
    m_CaptionLabel->SetIgnoreMouse(true);
    m_CaptionLabel->SetFont(m_Font);
    m_CaptionLabel->SetCaption("---");
    m_CaptionLabel->SetParent(this);
}

TCalendarHeader::~TCalendarHeader() {
    FreeParts();
}

void TCalendarHeader::BeforeDestruction() {
    FreeParts();
    TKivBitmap::BeforeDestruction();
}

void TCalendarHeader::FreeParts() {
    if (m_CaptionLabel)
        m_CaptionLabel->SetFont(nullptr);
    FreeAndNil(m_CaptionLabel);
    FreeAndNil(m_LeftButton);
    FreeAndNil(m_RightButton);
    FreeAndNil(m_DownButton);
    FreeAndNil(m_UpButton);
    FreeAndNil(m_ArrowPad);
    FreeAndNil(m_Font);
}

void TCalendarHeader::ButtonClick(TObject* sender, TShiftState, int32_t, int32_t) {
    TKivCalendar* calendar = m_Owner ? m_Owner->Calendar() : nullptr;
    if (!calendar)
        return;
    // ChangeMonth counts forwards from the month's last day and backwards
    // from its first: 2 and -1 step exactly one month.
    if (sender == m_RightButton)
        calendar->ChangeMonth(2);
    else if (sender == m_LeftButton)
        calendar->ChangeMonth(-1);
    else if (sender == m_UpButton)
        calendar->NextYear();
    else if (sender == m_DownButton)
        calendar->PrevYear();
}

// ------------------------------------------------------------------ panel

TKivCalendarEx::TKivCalendarEx(TKivObjects* objects) : TKivBitmap(objects) {
    // The unit keeps one panel and one hook; a second panel would take the
    // first one's keys.
    if (g_OpenCalendar)
        throw EKivFailed(this, "a calendar is open already", "Create");
    SetColor(0);
    m_Assets = new TTimeEditAssetsForm(nullptr);
    SetBitmaps(m_Assets->Assets());
    m_Header = new TCalendarHeader(nullptr, this);
    m_Header->SetAlign(AlignFill, AlignStart);
    m_Header->SetBounds(0, 0, 0, HeaderHeight);
    m_Header->SetParent(this);
    m_FooterRoot = new TKivBitmap();
    m_FooterRoot->SetColor(0);
    m_FooterRoot->SetAlign(AlignFill, AlignEnd);
    m_FooterRoot->SetBounds(0, 0, 0, FooterHeight);
    m_FooterRoot->SetParent(this);
    const TKivMouseEvent click = TKivMouseEvent::Bind(this, &TKivCalendarEx::FooterClick);
    // Made first, so it is the rightmost.
    m_StopButton = MakeButton(m_FooterRoot, "STOP", AlignEnd, AlignCentre, 8, 9, click);
    m_StopButton->SetMarginRight(12);
    m_StartButton = MakeButton(m_FooterRoot, "START", AlignEnd, AlignCentre, 9, 10, click);
    m_StartButton->SetMargins(0, -3, 18, 0);
    m_Calendar = new TKivCalendar();
    m_Calendar->SetAlign(AlignFill, AlignFill);
    m_Calendar->SetParent(this);
    m_Calendar->OnChange = TKivNotifyEvent::Bind(this, &TKivCalendarEx::CalendarChange);
    CalendarChange(m_Calendar);
    g_OpenCalendar = this;
    TApplication& application = Application();
    m_PreviousHook = application.OnMessage;
    application.OnMessage = TApplicationMessageEvent::Bind(this, &TKivCalendarEx::HookMessage);
    m_Hooked = true;
}

TKivCalendarEx::~TKivCalendarEx() {
    FreeParts();
}

void TKivCalendarEx::BeforeDestruction() {
    FreeParts();
    TKivBitmap::BeforeDestruction();
}

void TKivCalendarEx::FreeParts() {
    if (m_Hooked) {
        TApplication& application = Application();
        // Put back what was there, unless a later hook took over since.
        if (application.OnMessage == TApplicationMessageEvent::Bind(this, &TKivCalendarEx::HookMessage))
            application.OnMessage = m_PreviousHook;
        m_Hooked = false;
    }
    if (g_OpenCalendar == this)
        g_OpenCalendar = nullptr;
    if (m_Calendar)
        m_Calendar->OnChange = {};
    FreeAndNil(m_Calendar);
    FreeAndNil(m_StartButton);
    FreeAndNil(m_StopButton);
    FreeAndNil(m_FooterRoot);
    FreeAndNil(m_Header);
    if (m_Assets)
        SetBitmaps(nullptr);
    FreeAndNil(m_Assets);
}

TKivCalendarEx* TKivCalendarEx::OpenCalendar() {
    return g_OpenCalendar;
}

TDateTime TKivCalendarEx::GetDate() const {
    return m_Calendar ? m_Calendar->CalendarDate() : 0;
}

void TKivCalendarEx::SetDate(TDateTime value) {
    if (m_Calendar)
        m_Calendar->SetCalendarDate(value);
}

void TKivCalendarEx::CalendarChange(TObject*) {
    if (m_Header && m_Header->CaptionLabel())
        m_Header->CaptionLabel()->SetCaption(FormatDateTime("mmmm yyyy", GetDate()));
    if (OnChange)
        OnChange(this);
}

void TKivCalendarEx::FooterClick(TObject* sender, TShiftState, int32_t, int32_t) {
    uint16_t key = 0;
    if (sender == m_StartButton) {
        key = W::VK_RETURN;
        if (OnStart)
            OnStart(this);
    } else if (sender == m_StopButton) {
        key = W::VK_ESCAPE;
        if (OnStop)
            OnStop(this);
    }
    if (key > 0)
        KeyDown(key, 0);
}

void TKivCalendarEx::KeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TKivCalendarEx::DoKeyDown(uint16_t& key, TShiftState shift) {
    if (m_Calendar)
        m_Calendar->DoKeyDown(key, shift);
}

void TKivCalendarEx::HookMessage(Platform::TMessage& message, bool& handled) {
    // The owner may free the panel from its key handler: the next hook is
    // taken first.
    const TApplicationMessageEvent next = m_PreviousHook;
    // Auto-repeats count; the key is passed on whatever the panel did with it.
    if ((message.Msg == W::WM_KEYDOWN || message.Msg == W::WM_SYSKEYDOWN) && IsFocused()) {
        uint16_t key = uint16_t(message.WParam);
        KeyDown(key, KeyDataToShiftState(uint32_t(message.LParam)));
    }
    if (next)
        next(message, handled);
}
