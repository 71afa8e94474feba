// The drop-down calendar: the month grid's layout and date steps as tables,
// the bounds of the arrow pad, clicks on blank and chosen cells, START and
// STOP as Enter and Escape, the caption, and key-downs reaching the panel
// through the application-wide message hook without being swallowed.

#include <memory>
#include <string>
#include <vector>

#include "../../Graphics/KivBitmapTestHost.h"
#include "Graphics/Forms.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/KivPhotoInfo/TimeEdit.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

std::string Ymd(TDateTime date) {
    return FormatDateTime("yyyy-mm-dd", date);
}

class TimeEditTest : public KivTest {
public:
    void Changed(TObject*) { ++m_Changes; }
    void Key(TObject*, uint16_t& key, TShiftState) { m_Keys.push_back(key); }
    void Started(TObject*) { m_Log.push_back("start"); }
    void Stopped(TObject*) { m_Log.push_back("stop"); }

protected:
    int m_Changes = 0;
    std::vector<uint16_t> m_Keys;
    std::vector<std::string> m_Log;
};

TEST_F(TimeEditTest, MonthGridPlacesDayOneByWeekday) {
    TOwned<TKivCalendar> calendar(new TKivCalendar());
    struct TCase {
        int Year, Month;
        int32_t Offset, Day1Col;
        int Blanks;
    };
    // June 2008 begins on a Sunday, March 2008 on a Saturday, September 2008 on a Monday.
    for (const TCase& c : {TCase{2008, 6, 1, 0, 0}, TCase{2008, 3, -5, 6, 6}, TCase{2008, 9, 0, 1, 1}}) {
        SCOPED_TRACE(c.Month);
        calendar->SetCalendarDate(EncodeDate(c.Year, c.Month, 1));
        EXPECT_EQ(calendar->MonthOffset(), c.Offset);
        EXPECT_EQ(calendar->CellText(c.Day1Col, 1), "1");
        int blanks = 0;
        for (int32_t col = 0; col < 7 && calendar->CellText(col, 1).empty(); ++col) ++blanks;
        EXPECT_EQ(blanks, c.Blanks);
        EXPECT_EQ(calendar->Col(), c.Day1Col);
        EXPECT_EQ(calendar->Row(), 1);
    }
    // Row 0: the weekday names from Sunday.
    EXPECT_EQ(calendar->CellText(0, 0), "Sun");
    EXPECT_EQ(calendar->CellText(6, 0), "Sat");
    // Beyond the month's last day: blank (March 2008 has 31 days, offset -5).
    EXPECT_EQ(calendar->CellText(2, 6), "");
}

TEST_F(TimeEditTest, ArrowStepsAndBounds) {
    TOwned<TKivCalendarEx> panel(new TKivCalendarEx());
    TCalendarHeader* header = panel->Header();
    struct TCase {
        TDateTime Start;
        TKivButton* Button;
        const char* Expected;
    };
    const TCase cases[] = {
        {EncodeDate(2009, 1, 31), header->RightButton(), "2009-02-28"},
        {EncodeDate(2008, 1, 31), header->RightButton(), "2008-02-29"},
        {EncodeDate(2009, 3, 31), header->LeftButton(), "2009-02-28"},
        {EncodeDate(2008, 3, 31), header->LeftButton(), "2008-02-29"},
        {EncodeDate(2008, 2, 29), header->UpButton(), "2009-02-28"},
        {EncodeDate(2008, 2, 29), header->DownButton(), "2007-02-28"},
        {EncodeDate(2099, 12, 10), header->RightButton(), "2099-12-10"},
        {EncodeDate(1980, 1, 10), header->LeftButton(), "1980-01-10"},
        {EncodeDate(2099, 5, 10), header->UpButton(), "2099-05-10"},
        {EncodeDate(1980, 5, 10), header->DownButton(), "1980-05-10"},
        // A date the owner set outside the arrows' years is shown; only up moves it.
        {EncodeDate(1975, 6, 15), header->RightButton(), "1975-06-15"},
        {EncodeDate(1975, 6, 15), header->LeftButton(), "1975-06-15"},
        {EncodeDate(1975, 6, 15), header->DownButton(), "1975-06-15"},
        {EncodeDate(1975, 6, 15), header->UpButton(), "1976-06-15"},
    };
    for (const TCase& c : cases) {
        panel->SetDate(c.Start);
        SCOPED_TRACE(Ymd(c.Start) + " " + c.Button->BitmapName());
        ASSERT_EQ(Ymd(panel->GetDate()), Ymd(c.Start));
        c.Button->DoClick(0, 0, 0);
        EXPECT_EQ(Ymd(panel->GetDate()), c.Expected);
    }
}

TEST_F(TimeEditTest, CellClicksChangeOnlyForAnotherDay) {
    TOwned<TKivCalendarEx> panel(new TKivCalendarEx());
    panel->SetBounds(0, 0, 210, 206);
    panel->SetDate(EncodeDate(2008, 3, 5));
    panel->OnChange = TKivNotifyEvent::Bind(this, &TimeEditTest::Changed);
    TKivCalendar* grid = panel->Calendar();
    ASSERT_GT(grid->DefaultColWidth(), 0);
    auto clickCell = [&](int32_t col, int32_t row) {
        const TRect r = grid->CellRect(col, row);
        grid->DoMouseDown(mbLeft, 0, r.Left + 1, r.Top + 1);
    };
    // March 2008: six blanks, then day 1 in the last column; 5 March is row 2, column 3.
    clickCell(2, 1);
    clickCell(3, 2);
    EXPECT_EQ(m_Changes, 0);
    EXPECT_EQ(Ymd(panel->GetDate()), "2008-03-05");
    clickCell(4, 2);
    EXPECT_EQ(m_Changes, 1);
    EXPECT_EQ(Ymd(panel->GetDate()), "2008-03-06");
    EXPECT_EQ(grid->Col(), 4);
    // The caption: the locale's full month name and the year.
    EXPECT_EQ(panel->Header()->CaptionLabel()->Caption(), "March 2008");
}

TEST_F(TimeEditTest, StartAndStopHandEnterAndEscapeToKeyDown) {
    TOwned<TKivCalendarEx> panel(new TKivCalendarEx());
    panel->OnKeyDown = TKivKeyEvent::Bind(this, &TimeEditTest::Key);
    panel->OnStart = TKivNotifyEvent::Bind(this, &TimeEditTest::Started);
    panel->OnStop = TKivNotifyEvent::Bind(this, &TimeEditTest::Stopped);
    panel->StartButton()->DoClick(0, 0, 0);
    panel->StopButton()->DoClick(0, 0, 0);
    EXPECT_EQ(m_Keys, (std::vector<uint16_t>{VK_RETURN, VK_ESCAPE}));
    EXPECT_EQ(m_Log, (std::vector<std::string>{"start", "stop"}));
    // One panel at a time.
    EXPECT_EQ(TKivCalendarEx::OpenCalendar(), panel.get());
    EXPECT_THROW(TOwned<TKivCalendarEx>(new TKivCalendarEx()), Exception);
    panel.reset();
    EXPECT_EQ(TKivCalendarEx::OpenCalendar(), nullptr);
}

class TKeyRecorder : public TObject {
public:
    void Message(Platform::TMessage& message, bool& handled) {
        if (message.Msg == WM_KEYDOWN)
            Seen.push_back(uint16_t(message.WParam));
        EXPECT_FALSE(handled);
    }
    std::vector<uint16_t> Seen;
};

TEST_F(TimeEditTest, KeysReachTheFocusedPanelThroughTheApplicationHook) {
    Platform::TScopedFakeClock clock;
    THeadlessBackend backend;
    SetBackend(&backend);
    TKeyRecorder recorder;
    Application().OnMessage = TApplicationMessageEvent::Bind(&recorder, &TKeyRecorder::Message);
    {
        auto* image = new TKivImage();
        image->SetBounds(0, 0, 240, 240);
        TOwned<TKivBitmap> root(new TKivBitmap());
        root->SetBounds(0, 0, 240, 240);
        TOwned<TKivCalendarEx> panel(new TKivCalendarEx());
        panel->SetBounds(10, 10, 210, 206);
        panel->SetParent(root.get());
        panel->OnKeyDown = TKivKeyEvent::Bind(this, &TimeEditTest::Key);
        image->SetBitmap(root.get());
        image->SetVisible(true);
        image->SetFocus();
        PumpMessages();
        // Not focused: the key passes by the panel.
        backend.KeyDown(*image->Window(), VK_RETURN);
        PumpMessages();
        EXPECT_TRUE(m_Keys.empty());
        panel->SetFocus();
        for (uint16_t key : {uint16_t(VK_RETURN), uint16_t(VK_ESCAPE), uint16_t('A')}) {
            backend.KeyDown(*image->Window(), key);
            PumpMessages();
        }
        // Each once, and every key went on to the hook that was there before.
        EXPECT_EQ(m_Keys, (std::vector<uint16_t>{VK_RETURN, VK_ESCAPE, 'A'}));
        EXPECT_EQ(recorder.Seen, (std::vector<uint16_t>{VK_RETURN, VK_RETURN, VK_ESCAPE, 'A'}));
        panel.reset();
        // The previous hook is back.
        EXPECT_TRUE(Application().OnMessage ==
                    TApplicationMessageEvent::Bind(&recorder, &TKeyRecorder::Message));
        image->SetBitmap(nullptr);
        TObject::Free(image);
    }
    Application().OnMessage = {};
    SetBackend(nullptr);
}

}  // namespace
