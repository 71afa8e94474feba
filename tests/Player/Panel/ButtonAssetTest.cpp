#include "Player/Panel/ButtonAsset.h"

#include <gtest/gtest.h>

#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"
#include "KivTest.h"
#include "PanelAssetsFixture.h"

using namespace PanelTest;

namespace {

struct TStates {
    bool Active, Rollover, Pressed, GroupHot;
};

void Apply(TButtonAsset& key, const TStates& s) {
    key.SetActive(s.Active);
    key.SetRollover(s.Rollover);
    key.SetPressed(s.Pressed);
    if (auto* group = dynamic_cast<TGroupButtonAsset*>(&key))
        group->SetGroupHot(s.GroupHot);
}

// Counts the events a key fires.
class TEventLog : public TObject {
public:
    void Click(TObject*) { ++Clicks; }
    void Press(TObject*, TMouseButton, int32_t, int32_t, TShiftState) { ++Presses; }
    void Release(TObject*, TMouseButton, int32_t, int32_t, TShiftState) { ++Releases; }
    int Clicks = 0, Presses = 0, Releases = 0;
};

}  // namespace

TEST(ButtonAsset, FallsBackForMissingLooks) {
    auto assets = MakeAssets();
    struct TCase {
        const char* Name;
        const char *Normal, *NormalActive, *Rollover, *RolloverActive;
    };
    const TCase cases[] = {
        {"Exit", "EXITN", "EXITNA", "EXITR", "EXITRA"},
        {"VOLUP", "VOLUPN", "VOLUPN", "VOLUPR", "VOLUPRA"},  // no NA
        {"HOLD", "HOLDN", "HOLDNA", "HOLDR", "HOLDNA"},      // no RA
        {"BARE", "BARE", "BARE", "BARE", "BARE"},            // no N: the bare name
        {"NOSUCH", "EMPTY", "EMPTY", "EMPTY", "EMPTY"},      // nothing: Empty
        {"", "EMPTY", "EMPTY", "EMPTY", "EMPTY"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TButtonAsset key(*assets);
        key.SetName(c.Name);
        EXPECT_EQ(key.NormalImage, assets->FindButtonImage(c.Normal));
        EXPECT_EQ(key.NormalActiveImage, assets->FindButtonImage(c.NormalActive));
        EXPECT_EQ(key.RolloverImage, assets->FindButtonImage(c.Rollover));
        EXPECT_EQ(key.RolloverActiveImage, assets->FindButtonImage(c.RolloverActive));
        EXPECT_EQ(ColorAt(key, 0, 0), ColorOf(c.Normal));
    }
}

TEST(ButtonAsset, LookTable) {
    auto assets = MakeAssets();
    struct TCase {
        TStates States;
        const char* Look;
    };
    const TCase cases[] = {
        {{false, false, false, false}, "EXITN"}, {{false, true, false, false}, "EXITR"},
        {{true, false, false, false}, "EXITNA"}, {{true, true, false, false}, "EXITRA"},
        {{false, false, true, false}, "EXITNA"}, {{false, true, true, false}, "EXITRA"},
    };
    TButtonAsset key(*assets);
    key.SetName("EXIT");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Look);
        Apply(key, c.States);
        EXPECT_EQ(ColorAt(key, 5, 5), ColorOf(c.Look));
        EXPECT_EQ(ColorAt(*key.GetView(), 5, 5), ColorOf(c.Look));
    }
}

TEST(GroupButtonAsset, LookTable) {
    auto assets = MakeAssets();
    struct TCase {
        TStates States;  // Active, Rollover, Pressed, GroupHot
        const char* Look;
    };
    const TCase cases[] = {
        {{false, false, false, false}, "PADLEFTN"}, {{false, false, false, true}, "PADLEFTR"},
        {{false, true, false, false}, "PADLEFTRR"}, {{false, true, false, true}, "PADLEFTRR"},
        {{true, false, false, false}, "PADLEFTN"},  {{true, false, false, true}, "PADLEFTRR"},
        {{true, true, false, false}, "PADLEFTRA"},  {{false, true, true, true}, "PADLEFTRA"},
        {{false, false, true, true}, "PADLEFTRR"},
    };
    TGroupButtonAsset key(*assets);
    key.SetName("PADLEFT");
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Look << " " << c.States.Active << c.States.Rollover
                                        << c.States.Pressed << c.States.GroupHot);
        Apply(key, c.States);
        EXPECT_EQ(ColorAt(key, 5, 5), ColorOf(c.Look));
    }
    // No RR image: the group rollover look is the R one.
    TGroupButtonAsset top(*assets);
    top.SetName("PADTOP");
    EXPECT_EQ(top.GroupRolloverImage, assets->FindButtonImage("PADTOPR"));
}

TEST(ButtonAsset, MouseRules) {
    auto assets = MakeAssets();
    TEventLog log;
    TButtonAsset key(*assets);
    key.SetName("EXIT");
    key.SetCursor(7);
    key.OnClick = TNotifyEvent::Bind(&log, &TEventLog::Click);
    key.OnPress = TKeyMouseEvent::Bind(&log, &TEventLog::Press);
    key.OnRelease = TKeyMouseEvent::Bind(&log, &TEventLog::Release);
    // The view is 68 wide: x 68 is outside.
    EXPECT_TRUE(key.MouseMove(0, 67, 12));
    EXPECT_EQ(assets->PendingCursor, 7);
    EXPECT_TRUE(key.GetRollover());
    EXPECT_FALSE(key.MouseMove(0, 10, 2));
    EXPECT_TRUE(key.MouseMove(0, 68, 2));
    EXPECT_FALSE(key.GetRollover());
    // A drag that did not start here is ignored.
    EXPECT_FALSE(key.MouseMove(ssLeft, 10, 2));
    EXPECT_FALSE(key.GetRollover());
    // Press and release inside: a click that leaves the key active.
    EXPECT_TRUE(key.MouseDown(mbLeft, ssLeft, 10, 2));
    EXPECT_EQ(log.Presses, 1);
    EXPECT_TRUE(key.GetCaptured());
    EXPECT_TRUE(key.MouseUp(mbLeft, 0, 10, 2));
    EXPECT_EQ(log.Clicks, 1);
    EXPECT_TRUE(key.GetActive());
    EXPECT_FALSE(key.GetCaptured());
    EXPECT_EQ(ColorAt(key, 0, 0), ColorOf("EXITRA"));
    // Press inside, release outside: no event, plain look again.
    key.SetActive(false);
    EXPECT_TRUE(key.MouseDown(mbLeft, ssLeft, 10, 2));
    EXPECT_TRUE(key.MouseMove(ssLeft, 80, 2));  // captured: the drag counts
    EXPECT_TRUE(key.MouseUp(mbLeft, 0, 80, 2));
    EXPECT_EQ(log.Clicks, 1);
    EXPECT_EQ(log.Releases, 0);
    EXPECT_FALSE(key.GetPressed());
    EXPECT_EQ(ColorAt(key, 0, 0), ColorOf("EXITN"));
    // A press elsewhere while pressed releases the key.
    key.MouseDown(mbLeft, ssLeft, 10, 2);
    EXPECT_TRUE(key.MouseDown(mbLeft, ssLeft, -1, 2));
    EXPECT_EQ(log.Releases, 1);
}

TEST(ButtonAsset, SharedImagesAreCroppedOnce) {
    auto assets = MakeAssets();
    TKivDib* shared = assets->FindButtonImage("EXITN");
    // Mark the column where the first crop starts.
    shared->FillRect(20, 0, 1, 13, 0x0000FF);
    TButtonAsset first(*assets), second(*assets);
    first.SetName("EXIT");
    second.SetName("EXIT");
    first.Crop(20, 0, 96, 13);
    EXPECT_EQ(shared->GetWidth(), 96);
    EXPECT_EQ(ColorAt(*shared, 0, 0), 0x0000FFu);
    second.Crop(20, 0, 96, 13);
    // Already the requested size: left alone, not cut again from column 20.
    EXPECT_EQ(ColorAt(*shared, 0, 0), 0x0000FFu);
    EXPECT_EQ(first.GetWidth(), 96);
    EXPECT_EQ(second.GetWidth(), 96);
}

class LoadContainerTest : public KivTest {};

TEST_F(LoadContainerTest, ConvertsEveryImageUnderItsName) {
    EXPECT_EQ(LoadContainer(nullptr), nullptr);
    auto* collection = new TKivBitmaps();
    auto* image = new TKivBitmap();
    image->SetImageSize(6, 3);
    image->FillRect(TRect{0, 0, 6, 3}, 0x00336699);
    image->SetPixel(5, 2, 0x00FF0000);
    collection->Add("LEFTN", image);
    collection->Add("VOIDN", image);
    auto container = LoadContainer(collection);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetCount(), 2);
    TKivDib* left = container->Find("LeftN");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetWidth(), 6);
    EXPECT_EQ(left->GetHeight(), 3);
    EXPECT_EQ(ColorAt(*left, 0, 0), 0x00336699u);
    EXPECT_EQ(ColorAt(*left, 5, 2), 0x00FF0000u);
    TObject::Free(image);
    TObject::Free(collection);
}
