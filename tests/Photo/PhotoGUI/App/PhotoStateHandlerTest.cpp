// The photo browser's rules in the framework's machinery: which command acts
// in which combination of states (one table over every listed combination
// and some that are not listed), which states may be entered while zoomed,
// the photo captions of the menu overlay and the photo guide's movie.

#include "Photo/PhotoGUI/App/PhotoStateHandler.h"

#include <gtest/gtest.h>

#include <memory>

#include "KivMediaCommunication/StringConstants.h"
#include "KivTest.h"

using namespace PhotoState;
using namespace PhotoCommand;

namespace {

class PhotoStateHandlerTest : public KivTest {};

constexpr uint32_t Arrows = cmUp | cmDown | cmRight | cmLeft;
// Every command a remote or keyboard can give (single bits).
std::vector<uint32_t> AllCommandBits() {
    std::vector<uint32_t> bits;
    for (int b = 0; b < 32; ++b) bits.push_back(1u << b);
    return bits;
}

struct TRule {
    uint32_t States;
    uint32_t Allowed;
};

// The states as the handler's states, whatever the framework's entry rules.
void Enter(TPhotoStateHandler& handler, uint32_t states) {
    handler.ClearStates({0xFFFFFFFFu});
    if (states != 0) {
        ASSERT_TRUE(handler.SetStates({states}, true));
    }
}

TEST_F(PhotoStateHandlerTest, EachCombinationAllowsExactlyItsCommands) {
    const uint32_t trick = cmSelect | cmBack | Exit | Arrows | Blue | Red | Green | Yellow;
    const uint32_t slideshow = Arrows | cmSelect | cmBack | Exit | Menu | MenuTv | StopTv;
    const uint32_t zoom = Arrows | cmSelect | cmBack | Exit | cmDigit | Menu;
    const uint32_t guide = Exit | cmBack | cmDigit | cmSelect | Arrows;
    const uint32_t overlay = Arrows | Exit | cmDigit;
    const uint32_t popup = cmSelect | Exit | Arrows;
    const std::vector<TRule> rules = {
        {stNone, 0xFFFFFFFFu},
        {TrickPlay, trick},
        {stMenu, Exit | cmDigit | cmSelect | Green | Yellow | Red | Blue | PlayTv | MenuTv},
        {TrickPlay | stMenu, 0},
        {Slideshow, slideshow},
        {Slideshow | TrickPlay, slideshow | trick},
        {Slideshow | stMenu, 0},
        {Slideshow | stMenu | TrickPlay, 0},
        {Zoom, zoom},
        {Zoom | stMenu, zoom},
        {stGuide, guide},
        {stGuide | stMenu, guide},
        {stMenuOverlay, overlay},
        {stMenuOverlay | stMenu, overlay},
        {stMenuOverlay | stGuide, overlay | guide},
        {stMenuOverlay | stGuide | stMenu, overlay | guide},
        {PopupMenu, popup},
        {ContextMenu, popup},
        {stScreenKeyboard, cmSelect | cmBack | Exit | Arrows | cmDigit},
        {PopupMenu | Zoom, popup},
        {ContextMenu | Zoom, popup},
        {DeleteConfirmation, cmSelect | cmRight | cmLeft},
        {DeleteConfirmation | stMenu, cmSelect | cmRight | cmLeft},
        {OutputSwitch, 0},
        // Not listed: nothing.
        {OutputSwitch | Zoom, 0},
        {OutputSwitch | stGuide, 0},
        {Slideshow | Zoom, 0},
        {stGuide | stMenuOverlay | TrickPlay, 0},
        {DeleteConfirmation | Zoom, 0},
        {0xFFF, 0},
    };
    TPhotoStateHandler handler;
    ASSERT_EQ(handler.CommandMasks.size(), 4096u);
    for (const TRule& rule : rules) {
        SCOPED_TRACE("states " + std::to_string(rule.States));
        Enter(handler, rule.States);
        for (uint32_t command : AllCommandBits()) {
            // Phase 0 (a press) from a sender class both overlay and guide accept.
            // (The digit in zoom with the menu answers to its own rule, below.)
            const bool zoomDigit = command == cmDigit && (rule.States & (Zoom | stMenu)) == (Zoom | stMenu);
            const bool expected = (rule.Allowed & command) != 0 && !zoomDigit;
            EXPECT_EQ(handler.IsKeyAllowed(command, 0, 2), expected) << "command " << command;
        }
    }
    // A value beyond the table allows nothing.
    Enter(handler, 0x1000);
    EXPECT_FALSE(handler.IsKeyAllowed(cmSelect, 0, 2));
}

TEST_F(PhotoStateHandlerTest, TheOutputSwitchIgnoresEveryKeyWhateverTheTable) {
    TPhotoStateHandler handler;
    // Even an entry someone filled for it does not let a key through.
    handler.CommandMasks[OutputSwitch] = 0xFFFFFFFFu;
    Enter(handler, OutputSwitch);
    EXPECT_FALSE(handler.IsKeyAllowed(Exit, 0, 2));
    EXPECT_FALSE(handler.IsKeyAllowed(cmSelect, 0, 0));
}

TEST_F(PhotoStateHandlerTest, InZoomWithTheMenuOnlyTheDigitsOneFourSixAndSevenPass) {
    TPhotoStateHandler handler;
    Enter(handler, Zoom | stMenu);
    for (int32_t digit = 0; digit <= 9; ++digit) {
        const bool expected = digit == 1 || digit == 4 || digit == 6 || digit == 7;
        EXPECT_EQ(handler.IsKeyAllowed(cmDigit, 0, digit), expected) << digit;
    }
    EXPECT_TRUE(handler.IsKeyAllowed(cmUp, 0, 3)) << "other commands keep the framework's answer";
    // Zoom alone: every digit.
    Enter(handler, Zoom);
    EXPECT_TRUE(handler.IsKeyAllowed(cmDigit, 0, 3));
    // The framework's phase rule still holds: a held digit does not repeat.
    Enter(handler, Zoom | stMenu);
    EXPECT_FALSE(handler.IsKeyAllowed(cmDigit, 1, 1));
}

TEST_F(PhotoStateHandlerTest, GuideAndOverlayAreNotEnteredWhileZoomed) {
    TPhotoStateHandler handler;
    Enter(handler, Zoom);
    EXPECT_FALSE(handler.SetStates({stGuide}, false));
    EXPECT_FALSE(handler.SetStates({stMenuOverlay}, false));
    EXPECT_EQ(handler.States(), Zoom) << "the state is unchanged";
    EXPECT_TRUE(handler.SetStates({stMenu}, false));
    EXPECT_EQ(handler.States(), Zoom | stMenu);
    handler.ClearStates({Zoom});
    EXPECT_TRUE(handler.SetStates({stGuide}, false));
    EXPECT_TRUE(handler.CanEnterState(stMenuOverlay));
}

struct TFreeNode {
    void operator()(TObject* node) const { TObject::Free(node); }
};

TEST_F(PhotoStateHandlerTest, TheMenuOverlayCaptionsSixToTenAreThePhotosBothColumns) {
    std::unique_ptr<TPhotoMenuOverlay, TFreeNode> photo(new TPhotoMenuOverlay());
    std::unique_ptr<TMenuOverlay, TFreeNode> framework(new TMenuOverlay());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {GetString(TTextId::PhotoMenuSlideshow), GetString(TTextId::PhotoMenuSlideshow)},
        {GetString(TTextId::PhotoMenuInfoOn), GetString(TTextId::PhotoMenuInfoOff)},
        {GetString(TTextId::MenuAddToList), GetString(TTextId::MenuAddToList)},
        {GetString(TTextId::PhotoMenuRotate), GetString(TTextId::PhotoMenuRotate)},
        {GetString(TTextId::PhotoMenuZoom), GetString(TTextId::PhotoZoomed)},
    };
    EXPECT_EQ(GetString(1213), GetString(TTextId::PhotoMenuZoom));
    EXPECT_EQ(GetString(1208), GetString(TTextId::PhotoZoomed));
    for (int32_t id = 6; id <= 10; ++id) {
        EXPECT_FALSE(expected[size_t(id - 6)].first.empty());
        EXPECT_EQ(photo->GetItemCaption(id, 0), expected[size_t(id - 6)].first) << id;
        EXPECT_EQ(photo->GetItemCaption(id, 1), expected[size_t(id - 6)].second) << id;
    }
    for (int32_t id : {-1, 0, 1, 2, 3, 4, 5, 11, 12, 13})
        for (int32_t column : {0, 1})
            EXPECT_EQ(photo->GetItemCaption(id, column), framework->GetItemCaption(id, column)) << id;
    EXPECT_EQ(photo->GetItemCaption(7, 2), framework->GetItemCaption(7, 2));
}

TEST_F(PhotoStateHandlerTest, ThePhotoGuideIsThePhotoMovieOfTheLanguage) {
    std::unique_ptr<TPhotoOnScreenGuide, TFreeNode> guide(TFlashPlayer::Create<TPhotoOnScreenGuide>());
    std::string name;
    guide->GetGuideName(name);
    EXPECT_EQ(name, "photo.swf");
    const std::string file = guide->GetGuideFile(1);
    EXPECT_EQ(file.substr(file.size() - std::string("Guide/UK/UK_photo.swf").size()),
              "Guide/UK/UK_photo.swf");
}

}  // namespace
