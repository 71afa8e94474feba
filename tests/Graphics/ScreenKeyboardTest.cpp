// The screen keyboard driven like a remote: key events to the owner and the
// strip's geometry at every timer step (fake clock), for the default rows,
// the alphabet rows and mismatched rows from the settings.

#include "Graphics/ScreenKeyboard.h"

#include <string>
#include <vector>

#include "Graphics/KivScrollLabel.h"
#include "Graphics/StateHandler.h"
#include "KivBitmapTestHost.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

constexpr int32_t KeyboardWidth = 400;
// The strip is 32 pixels narrower than the keyboard: centre and reach.
constexpr int32_t Centre = (KeyboardWidth - 32 - TKivScrollLabel::CellWidth) / 2;                 // 165
constexpr int32_t Shown = 1 + 2 * (((KeyboardWidth - 32) / TKivScrollLabel::CellWidth) / 2 + 1);  // 11

class TKeyLog : public TObject {
public:
    void Key(TObject* sender, uint16_t key, TInputKeyKind kind) {
        EXPECT_EQ(sender, Keyboard);
        Events.push_back((kind == TInputKeyKind::VirtualKey ? "vk " : "char ") + std::to_string(key));
    }
    void Select(TObject* sender) {
        EXPECT_EQ(sender, Keyboard);
        Events.push_back("select");
    }
    TObject* Keyboard = nullptr;
    std::vector<std::string> Events;
};

std::string Char(char32_t c) {
    return "char " + std::to_string(static_cast<uint32_t>(c));
}

class ScreenKeyboardTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    TOwned<TScreenKeyboard> Make() {
        TOwned<TScreenKeyboard> keyboard(new TScreenKeyboard(nullptr, KeyboardWidth, 0));
        m_Log.Keyboard = keyboard.get();
        keyboard->OnKey = TKivInputKeyEvent::Bind(&m_Log, &TKeyLog::Key);
        keyboard->OnSelect = TKivNotifyEvent::Bind(&m_Log, &TKeyLog::Select);
        return keyboard;
    }
    void Tick() {
        m_Clock->Advance(20);
        PumpMessages();
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKeyLog m_Log;
};

// The left edge of the selected character and its neighbours' spacing.
void ExpectStrip(const TKivScrollLabel& strip, int32_t selectedLeft, const std::string& where) {
    std::vector<int32_t> lefts = strip.ShownCellLefts();
    ASSERT_EQ(static_cast<int32_t>(lefts.size()), Shown) << where;
    EXPECT_EQ(lefts[0], selectedLeft) << where;
    // Right then left neighbour for each distance.
    for (int32_t k = 1; 2 * k < Shown; ++k) {
        EXPECT_EQ(lefts[size_t(2 * k - 1)], selectedLeft + k * TKivScrollLabel::CellWidth)
            << where << " k " << k;
        EXPECT_EQ(lefts[size_t(2 * k)], selectedLeft - k * TKivScrollLabel::CellWidth) << where << " k " << k;
    }
}

TEST_F(ScreenKeyboardTest, ScriptedRemoteSequence) {
    struct {
        const char* Name;
        std::vector<std::pair<int, std::string>> Settings;
        std::string Lower, Upper;  // the rows the strip holds (Windows-1252)
    } cases[] = {
        {"default rows", {}, "abcdefghijklmnopqrstuvwxyz .,:\"()- ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ &!?\\;@_ "},
        {"alphabet rows", {{22, "1"}}, "", ""},
        {"longer capital punctuation", {{19, "xyzw"}, {20, "12"}, {21, "!?&;@_"}}, "xyzw12", "XYZW!?"},
        {"shorter capital punctuation", {{19, "xyzw"}, {20, "12"}, {21, "!"}}, "xyzw12", "XYZW!2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int id : {19, 20, 21}) TKivLinkMediaRegistry().WriteString(id, "");
        TKivLinkMediaRegistry().WriteString(22, "0");
        for (const auto& [id, value] : c.Settings) TKivLinkMediaRegistry().WriteString(id, value);
        m_Log.Events.clear();
        auto keyboard = Make();
        TKivTextInput& input = *keyboard->Input();
        TKivScrollLabel& strip = *input.ScrollLabel();
        ASSERT_EQ(strip.Characters(0).size(), strip.Characters(1).size());
        if (!c.Lower.empty()) {
            EXPECT_EQ(strip.Characters(0), c.Lower);
            EXPECT_EQ(strip.Characters(1), c.Upper);
        }
        const std::string& lower = strip.Characters(0);
        const std::string& upper = strip.Characters(1);
        const int32_t count = strip.Count();

        // Up opens the strip above the bar.
        EXPECT_TRUE(keyboard->HandleCommand(cmUp, 0));
        EXPECT_TRUE(input.StripOpen());
        EXPECT_EQ(input.Height(), 74);
        EXPECT_EQ(keyboard->Height(), 74);
        EXPECT_EQ(strip.GetParent(), input.EditBox());
        ExpectStrip(strip, Centre, "opened");

        // Right x 3: each slides the strip left in 7-pixel steps, then selects the next.
        for (int press = 1; press <= 3; ++press) {
            EXPECT_TRUE(keyboard->HandleCommand(cmRight, 0));
            ExpectStrip(strip, Centre - 7, "press " + std::to_string(press));
            for (int step = 2; step <= 4; ++step) {
                Tick();
                ExpectStrip(strip, Centre - 7 * step, "step " + std::to_string(step));
                EXPECT_EQ(strip.Position(), press - 1);
            }
            Tick();
            ExpectStrip(strip, Centre, "selected");
            EXPECT_EQ(strip.Position(), press % count);
            EXPECT_FALSE(strip.Busy());
        }

        // Select types the character and flashes it (one extra node) for ten steps.
        EXPECT_TRUE(keyboard->HandleCommand(cmSelect, 0));
        EXPECT_EQ(m_Log.Events,
                  std::vector<std::string>{Char(Win1252ToCodePoint(uint8_t(lower[3 % count])))});
        for (int step = 2; step <= 10; ++step) {
            EXPECT_EQ(strip.ShownCellLefts().size(), size_t(Shown + step - 1));
            EXPECT_TRUE(strip.Busy());
            Tick();
        }
        ExpectStrip(strip, Centre, "flash over");
        EXPECT_FALSE(strip.Busy());

        // Up, Up: shift, then caps lock; Select then types upper case and keeps it.
        keyboard->HandleCommand(cmUp, 0);
        EXPECT_EQ(strip.Shift(), 1);
        keyboard->HandleCommand(cmUp, 0);
        EXPECT_EQ(strip.Shift(), 0);
        EXPECT_EQ(strip.CapsLock(), 1);
        // Digit 7 and Back go straight to the owner.
        EXPECT_TRUE(keyboard->HandleCommand(cmDigit, 7));
        EXPECT_TRUE(keyboard->HandleCommand(cmBack, 0));
        // Left from position 3 wraps nowhere; walk to the end of the row and pick there.
        for (int32_t i = 0; i < 3 + 1; ++i) {
            keyboard->HandleCommand(cmLeft, 0);
            for (int step = 0; step < 4; ++step) Tick();
        }
        EXPECT_EQ(strip.Position(), count - 1) << "left from 0 wraps to the last character";
        keyboard->HandleCommand(cmSelect, 0);
        for (int step = 0; step < 9; ++step) Tick();
        EXPECT_EQ(strip.CapsLock(), 1) << "caps lock outlasts a pick";
        // Down closes the strip and resets the case.
        EXPECT_TRUE(keyboard->HandleCommand(cmDown, 0));
        EXPECT_FALSE(input.StripOpen());
        EXPECT_EQ(input.Height(), 24);
        EXPECT_EQ(keyboard->Height(), 24);
        EXPECT_EQ(strip.GetParent(), nullptr);
        EXPECT_EQ(strip.CapsLock(), 0);
        // Closed: Select is a selection, Left and Right are virtual keys.
        keyboard->HandleCommand(cmSelect, 0);
        keyboard->HandleCommand(cmRight, 0);
        for (int step = 0; step < 9; ++step) Tick();
        EXPECT_EQ(m_Log.Events, (std::vector<std::string>{
                                    Char(Win1252ToCodePoint(uint8_t(lower[3 % count]))), "char 55", "vk 8",
                                    Char(Win1252ToCodePoint(uint8_t(upper[count - 1]))), "select", "vk 39"}));
    }
}

TEST_F(ScreenKeyboardTest, ShiftIsUsedUpByOnePickAndUpCyclesTheCase) {
    auto keyboard = Make();
    TKivScrollLabel& strip = *keyboard->Input()->ScrollLabel();
    keyboard->HandleCommand(cmUp, 0);
    keyboard->HandleCommand(cmUp, 0);  // shift
    keyboard->HandleCommand(cmSelect, 0);
    for (int step = 0; step < 9; ++step) Tick();
    keyboard->HandleCommand(cmSelect, 0);
    EXPECT_EQ(m_Log.Events, (std::vector<std::string>{"char 65", "char 97"}));
    for (int step = 0; step < 9; ++step) Tick();
    for (auto [shift, caps] : {std::pair{1, 0}, {0, 1}, {0, 0}}) {
        keyboard->HandleCommand(cmUp, 0);
        EXPECT_EQ(strip.Shift(), shift);
        EXPECT_EQ(strip.CapsLock(), caps);
    }
}

TEST_F(ScreenKeyboardTest, AKeyDuringAnAnimationCompletesIt) {
    auto keyboard = Make();
    TKivScrollLabel& strip = *keyboard->Input()->ScrollLabel();
    keyboard->HandleCommand(cmUp, 0);
    keyboard->HandleCommand(cmRight, 0);
    Tick();
    keyboard->HandleCommand(cmRight, 0);
    EXPECT_FALSE(strip.Busy());
    EXPECT_EQ(strip.Position(), 1);
    ExpectStrip(strip, Centre, "completed");
    // A pick during a scroll completes the scroll first and types its target.
    keyboard->HandleCommand(cmRight, 0);
    keyboard->HandleCommand(cmSelect, 0);
    EXPECT_EQ(m_Log.Events, std::vector<std::string>{"char 99"});
    for (int step = 0; step < 20; ++step) Tick();
    EXPECT_EQ(strip.Position(), 2) << "no stray step of the finished scroll";
}

TEST_F(ScreenKeyboardTest, CommandsItDoesNotUseAreLeftToTheOwner) {
    auto keyboard = Make();
    for (uint32_t command : {64u, 128u, 256u, 0x4000u, 0u})
        EXPECT_FALSE(keyboard->HandleCommand(command, 0)) << command;
    for (int32_t param : {-1, 10, 65}) EXPECT_FALSE(keyboard->HandleCommand(cmDigit, param)) << param;
    EXPECT_TRUE(m_Log.Events.empty());
    EXPECT_EQ(GetScreenKeyboardHeight(), 70);
}

TEST_F(ScreenKeyboardTest, RowsFromTheSettings) {
    LoadKeyboardRows();
    EXPECT_EQ(LowerRow, "abcdefghijklmnopqrstuvwxyz .,:\"()- ");
    EXPECT_EQ(Utf8ToWin1252(LowerRow).size(), 35u);
    EXPECT_EQ(UpperRow, "ABCDEFGHIJKLMNOPQRSTUVWXYZ &!?\\;@_ ");

    TKivLinkMediaRegistry().WriteString(22, "1");
    LoadKeyboardRows();
    std::string lower = Utf8ToWin1252(LowerRow), upper = Utf8ToWin1252(UpperRow);
    ASSERT_EQ(lower.size(), upper.size());
    EXPECT_EQ(lower.substr(0, 26), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_NE(lower.find('\xE9'), std::string::npos) << "e acute";
    EXPECT_EQ(upper[lower.find('\xE9')], '\xC9');
    EXPECT_EQ(upper[lower.find('\xFF')], '\x9F') << "y diaeresis has its capital at 0x9F";
    EXPECT_EQ(upper[lower.find('\xDF')], '\xDF') << "sharp s has no one-character capital";
    EXPECT_EQ(lower.find('\xF7'), std::string::npos) << "the division sign is no letter";

    TKivLinkMediaRegistry().WriteString(22, "0");
    TKivLinkMediaRegistry().WriteString(19,
                                        "\xC3\xA9"
                                        "a");  // "éa" in UTF-8
    LoadKeyboardRows();
    EXPECT_EQ(LowerRow.substr(0, 3),
              "\xC3\xA9"
              "a");
    EXPECT_EQ(UpperRow.substr(0, 3),
              "\xC3\x89"
              "A");
}

TEST_F(ScreenKeyboardTest, StripShowsSixToEachSideOfA400PixelLabel) {
    TOwned<TKivScrollLabel> strip(new TKivScrollLabel());
    strip->SetBounds(0, 0, 400, 48);
    strip->SetCharacters("abcdefghijklmnopqrstuvwxyz .,:\"()- ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ &!?\\;@_ ");
    strip->SelectIndex(0);
    std::vector<int32_t> lefts = strip->ShownCellLefts();
    ASSERT_EQ(lefts.size(), 13u);
    EXPECT_EQ(lefts[0], 181);
    EXPECT_EQ(lefts[12], 181 - 6 * 38);
    // The outermost cell is drawn at 45 %: 17 x 22 pixels of the 38 x 48 cell.
    TKivBitmap* outer = strip->Children(12);
    int32_t inked = 0;
    for (int32_t y = 0; y < outer->ImageHeight(); ++y)
        for (int32_t x = 0; x < outer->ImageWidth(); ++x)
            if (outer->GetPixel(x, y) != 0 && (x < (38 - 17) / 2 || x >= (38 - 17) / 2 + 17))
                ++inked;
    EXPECT_EQ(inked, 0) << "nothing drawn outside the 45 % band";
    // A label narrower than a cell has no sides to scale by.
    strip->SetBounds(0, 0, 30, 48);
    strip->SelectIndex(5);
    EXPECT_EQ(strip->Position(), 5);
}

}  // namespace
