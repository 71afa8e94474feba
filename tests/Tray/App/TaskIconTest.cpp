// The tray icon over the recording tray area: what reaches the desktop and
// when, the animation on the fake clock, and the clicks.

#include "Tray/App/TaskIcon.h"

#include <memory>
#include <string>
#include <vector>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"

using namespace Platform::Windowing;

namespace {

class TaskIconTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetTrayAreaMaker([this](TTrayListener& listener) {
            auto area = std::make_unique<THeadlessTrayArea>(listener);
            m_Area = area.get();
            return area;
        });
        m_Icon = new TTaskIcon(nullptr);
        m_Icon->SetTaskIconID(7);
    }
    void TearDown() override {
        TObject::Free(m_Icon);
        SetTrayAreaMaker({});
        KivTest::TearDown();
    }
    static TIcon Solid(uint32_t argb) { return TIcon{2, 2, std::vector<uint32_t>(4, argb)}; }

    TTaskIcon* m_Icon = nullptr;
    THeadlessTrayArea* m_Area = nullptr;  // made by the icon on first use
};

// Records the events of the icon.
class TEventLog : public TObject {
public:
    void Click(TObject*) { Events.push_back("click"); }
    void DblClick(TObject*) { Events.push_back("double"); }
    void RightClick(TObject*, TTaskIconPoint p) {
        Events.push_back("right " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void Animate(TObject*) { ++Animations; }
    std::vector<std::string> Events;
    int Animations = 0;
};

TEST_F(TaskIconTest, TipIsTheFirst127CharactersAndOnlyWithShowHint) {
    const std::string hint(200, 'h');
    m_Icon->SetHint(hint);
    m_Icon->SetActive(true);
    ASSERT_TRUE(m_Icon->Active());
    EXPECT_EQ(m_Area->Data().Tip, std::string(127, 'h'));
    EXPECT_EQ(m_Icon->Hint(), hint) << "the property keeps the whole text";

    // Characters, not bytes: a two-byte letter is never split.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
    m_Icon->SetHint(wide);
    EXPECT_EQ(m_Area->Data().Tip, wide.substr(0, 254));

    m_Icon->SetShowHint(false);
    EXPECT_EQ(m_Area->Data().Tip, "");
}

TEST_F(TaskIconTest, SettersWhileInactiveWaitForActivation) {
    m_Icon->SetHint("first");
    m_Icon->SetIcon(Solid(0xFF112233));
    m_Icon->SetDisabledIcon(Solid(0xFF445566));
    m_Icon->SetHint("second");
    EXPECT_EQ(m_Area, nullptr) << "nothing reached the desktop";

    m_Icon->SetActive(true);
    ASSERT_NE(m_Area, nullptr);
    EXPECT_EQ(m_Area->Adds(), 1);
    EXPECT_EQ(m_Area->Calls(), 1);
    EXPECT_EQ(m_Area->Data().Id, 7u);
    EXPECT_EQ(m_Area->Data().Tip, "second");
    EXPECT_EQ(m_Area->Data().Icon, Solid(0xFF112233));

    // While shown, each change is one modification in place.
    m_Icon->SetState(TIconState::tiDisabled);
    EXPECT_EQ(m_Area->Modifies(), 1);
    EXPECT_EQ(m_Area->Data().Icon, Solid(0xFF445566));

    m_Icon->SetActive(false);
    EXPECT_FALSE(m_Area->Shown());
    const int calls = m_Area->Calls();
    m_Icon->SetHint("third");
    m_Icon->SetState(TIconState::tiEnabled);
    EXPECT_EQ(m_Area->Calls(), calls);
    m_Icon->SetActive(true);
    EXPECT_EQ(m_Area->Data().Tip, "third");
    EXPECT_EQ(m_Area->Data().Icon, Solid(0xFF112233));
}

TEST_F(TaskIconTest, ActiveFollowsWhatTheDesktopAccepted) {
    m_Icon->SetActive(true);
    m_Area->Accepting = false;
    m_Icon->SetActive(false);
    EXPECT_TRUE(m_Icon->Active()) << "a refused removal leaves the icon shown";
    m_Area->Accepting = true;
    m_Icon->SetActive(false);
    EXPECT_FALSE(m_Icon->Active());
    m_Area->Accepting = false;
    m_Icon->SetActive(true);
    EXPECT_FALSE(m_Icon->Active());
}

TEST_F(TaskIconTest, FramesCycleAndWrapOnTheClockAndAnimateOnlyWhenAnimatedAndActive) {
    Platform::TScopedFakeClock clock;
    TEventLog log;
    m_Icon->OnAnimate = TNotifyEvent::Bind(&log, &TEventLog::Animate);
    // Names are taken in upper case from the generated icons.
    m_Icon->SetIconList({"state0_16", "State1_16", "STATE2_16"});
    m_Icon->SetInterval(200);
    auto* owner = new TComponent(nullptr);
    TKivBitmaps* icons = CreateAssetCollection(owner, "TrayIcons");
    std::vector<TIcon> frames;
    for (const char* name : {"STATE0_16", "STATE1_16", "STATE2_16"}) {
        frames.push_back(LoadTaskIconImage(icons, name));
        ASSERT_EQ(frames.back().Width, 16) << name;
    }
    TObject::Free(owner);
    EXPECT_NE(frames[0], frames[1]);

    auto tick = [&] {
        clock->Advance(200);
        Platform::ProcessMessages();
    };

    // Enabled: no timer runs.
    m_Icon->SetActive(true);
    tick();
    EXPECT_EQ(m_Icon->Frame(), 0);

    m_Icon->SetState(TIconState::tiAnimated);
    EXPECT_EQ(m_Area->Data().Icon, frames[0]);
    const int expected[] = {1, 2, 0, 1};
    for (size_t i = 0; i < std::size(expected); ++i) {
        tick();
        EXPECT_EQ(m_Icon->Frame(), expected[i]) << i;
        EXPECT_EQ(m_Area->Data().Icon, frames[size_t(expected[i])]) << i;
    }
    EXPECT_EQ(log.Animations, 4);

    // Inactive: the frames stand still and nothing is announced.
    m_Icon->SetActive(false);
    tick();
    tick();
    EXPECT_EQ(log.Animations, 4);

    // Activating starts again at the first frame.
    m_Icon->SetActive(true);
    EXPECT_EQ(m_Icon->Frame(), 0);
    EXPECT_EQ(m_Area->Data().Icon, frames[0]);
    tick();
    EXPECT_EQ(log.Animations, 5);

    // Leaving the animation stops the timer.
    m_Icon->SetState(TIconState::tiEnabled);
    tick();
    EXPECT_EQ(log.Animations, 5);
}

TEST_F(TaskIconTest, ClicksReachTheirEventsFromTheLoop) {
    TEventLog log;
    m_Icon->OnClick = TNotifyEvent::Bind(&log, &TEventLog::Click);
    m_Icon->OnDblClick = TNotifyEvent::Bind(&log, &TEventLog::DblClick);
    m_Icon->OnRightClick = TRightClickEvent::Bind(&log, &TEventLog::RightClick);
    m_Icon->SetActive(true);
    m_Area->Click(TTrayClick::Left, {5, 6});
    m_Area->Click(TTrayClick::Double, {5, 6});
    m_Area->Click(TTrayClick::Right, {640, 470});
    EXPECT_TRUE(log.Events.empty()) << "never from inside the call";
    Platform::ProcessMessages();
    EXPECT_EQ(log.Events, (std::vector<std::string>{"click", "double", "right 640,470"}));
}

TEST_F(TaskIconTest, ARestartedTrayGetsTheIconAgain) {
    m_Icon->SetHint("tip");
    m_Icon->SetActive(true);
    m_Area->Restart();
    EXPECT_FALSE(m_Area->Shown());
    Platform::ProcessMessages();
    EXPECT_TRUE(m_Area->Shown());
    EXPECT_EQ(m_Area->Adds(), 2);
    EXPECT_EQ(m_Area->Data().Tip, "tip");
    EXPECT_TRUE(m_Icon->Active());
}

}  // namespace
