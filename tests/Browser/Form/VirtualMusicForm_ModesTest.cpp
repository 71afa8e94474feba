// The browser form's display, view and presentation modes: the change-only
// setters, the slides and the pane count published in "GUI", the state
// handler's changes (menu overlay, guide, settings page, pop-up states), the
// darkness and its fade, and the busy state; headless, on the fake clock.

#include <cstring>
#include <string>
#include <vector>

#include "Browser/Form/ViewModeStack.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Graphics/KivImage.h"
#include "Graphics/MenuOverlay.h"
#include "KivMediaCommunication/KivException.h"
#include "MediaLibrary/PlayerClass.h"
#include "ModesTestForm.h"
#include "Platform/Registry/Registry.h"
#include "SharedIpc/KivIPC.h"
#include "Wait.h"

namespace {

class VirtualMusicFormModesTest : public BrowserModesTest {
protected:
    TPlayerClassRef Model() {
        return [](TComponent*) -> TPlayerClass* {
            TFakePlayerModel* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            model->AddCollection(2, 3, 4);
            return model;
        };
    }
    // The form's "GUI" property as the bus holds it.
    TIpcBrowserGui PublishedGui() {
        TIpcBrowserGui gui{};
        TIpcPcGUISource& node = *m_Modes->IpcSource();
        EXPECT_TRUE(node.GetProperty(node.GetClient()->GetNameId(), m_Modes->Ipc()->NameToId("GUI"), &gui,
                                     sizeof gui));
        return gui;
    }
    std::vector<std::string> CallsSince(size_t from) const {
        return std::vector<std::string>(m_Modes->Calls.begin() + static_cast<std::ptrdiff_t>(from),
                                        m_Modes->Calls.end());
    }
    void SetStates(std::initializer_list<uint32_t> states) {
        m_Modes->StateHandler()->SetStates(states, false);
    }
    void ClearStates(std::initializer_list<uint32_t> states) { m_Modes->StateHandler()->ClearStates(states); }
};

TEST_F(VirtualMusicFormModesTest, SettingTheDisplayModeItHasDoesNothing) {
    BuildModes({.Player = Model()});
    m_Modes->SetDisplayMode(3);
    // A value the form would never publish shows whether anything was published.
    m_Modes->IpcSource()->Gui().Panes = 7;
    m_Modes->IpcSource()->PublishGui();
    const size_t before = m_Modes->Calls.size();
    m_Modes->SetDisplayMode(3);
    EXPECT_EQ(CallsSince(before), std::vector<std::string>{});
    EXPECT_EQ(PublishedGui().Panes, 7);
}

TEST_F(VirtualMusicFormModesTest, DisplayModesSlideThePanesAndPublishThePaneCount) {
    struct TCase {
        uint8_t From, To;
        std::vector<std::string> Slides;
        int32_t Panes;
        bool ShownA, ShownB;
    };
    const std::vector<TCase> cases = {
        {0, 3, {"SlideInPanel In"}, 2, true, true},  {3, 0, {"SlideInPanel Out"}, 0, false, false},
        {0, 1, {"SlideInListA In"}, 1, true, false}, {2, 0, {"SlideInListA Out"}, 0, false, false},
        {2, 3, {"SlideInListB In"}, 2, true, true},  {3, 2, {"SlideInListB Out"}, 1, true, false},
    };
    BuildModes({.Player = Model()});
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " -> " + std::to_string(c.To));
        m_Modes->SetDisplayMode(c.From);
        const size_t before = m_Modes->Calls.size();
        m_Modes->SetDisplayMode(c.To);
        std::vector<std::string> slides;
        for (const std::string& call : CallsSince(before))
            if (call.rfind("Slide", 0) == 0)
                slides.push_back(call);
        EXPECT_EQ(slides, c.Slides);
        EXPECT_EQ(m_Modes->PreviousDisplayMode(), c.From);
        EXPECT_EQ(PublishedGui().Panes, c.Panes);
        EXPECT_EQ(m_Modes->ListViewA()->IsShown(), c.ShownA);
        EXPECT_EQ(m_Modes->ListViewB()->IsShown(), c.ShownB);
        EXPECT_EQ(m_Modes->ListViewA()->Header()->DisplayMode(), c.To);
    }
}

TEST_F(VirtualMusicFormModesTest, LeavingBothPanesWithListBFocusedFocusesListA) {
    BuildModes({.Player = Model()});
    m_Modes->SetDisplayMode(3);
    m_Modes->ListViewB()->List()->SetFocus();
    ASSERT_EQ(m_Modes->GetFocusedList(), m_Modes->ListViewB()->List());
    m_Modes->SetDisplayMode(2);
    EXPECT_EQ(m_Modes->GetFocusedList(), m_Modes->ListViewA()->List());
}

TEST_F(VirtualMusicFormModesTest, StateChangesMakeAndFreeTheOverlayGuideAndSettingsView) {
    BuildModes({.Player = Model()});
    m_Modes->MenuOverlayClass = [](TKivObjects* objects) { return new TMenuOverlay(objects); };
    m_Modes->GuideClass = [](TComponent* owner) { return new TKivImage(owner); };
    m_Modes->SetDisplayMode(2);
    struct TStep {
        const char* Name;
        bool Enter;
        uint32_t State;
        bool Overlay, Guide;
        uint8_t ViewMode;
        bool OnScreenInput;
    };
    const std::vector<TStep> steps = {
        {"menu in", true, stMenu, true, false, 0, false},
        {"guide in", true, stGuide, true, true, 0, false},
        {"menu out", false, stMenu, false, true, 0, false},
        {"guide out", false, stGuide, false, false, 0, false},
        {"settings in", true, stMenuOverlay, false, false, 3, true},
        {"keyboard in", true, stScreenKeyboard, false, false, 3, true},
        {"settings out", false, stMenuOverlay, false, false, 0, true},
        {"keyboard out", false, stScreenKeyboard, false, false, 0, false},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.Enter)
            SetStates({step.State});
        else
            ClearStates({step.State});
        EXPECT_EQ(m_Modes->MenuOverlay() != nullptr, step.Overlay);
        EXPECT_EQ(m_Modes->GuideObject() != nullptr, step.Guide);
        EXPECT_EQ(m_Modes->ViewMode(), step.ViewMode);
        EXPECT_EQ(m_Modes->ViewVisible(), step.ViewMode != 0);
        EXPECT_EQ(m_Modes->OnScreenInput(), step.OnScreenInput);
    }
    // The settings view came and went through the view-mode history.
    EXPECT_EQ(m_Modes->Count("ToggleViewMode 3"), 2);
    EXPECT_EQ(m_Modes->ViewModeStack()->Count(), 0);
}

TEST_F(VirtualMusicFormModesTest, TheOverlaySlideEndsOverTheListWhenItsTimeIsUp) {
    BuildModes({.Player = Model()});
    m_Modes->MenuOverlayClass = [](TKivObjects* objects) { return new TMenuOverlay(objects); };
    m_Modes->SetDisplayMode(2);
    TMusicListView* list = m_Modes->ListViewA()->List();
    const uint64_t start = m_Clock->Ticks();
    m_Modes->ShowMenuOverlay(true);
    ASSERT_NE(m_Modes->MenuOverlay(), nullptr);
    EXPECT_EQ(m_Modes->MenuOverlay()->Left(), list->Left());
    EXPECT_EQ(m_Modes->MenuOverlay()->Width(), list->Width());
    EXPECT_GE(m_Clock->Ticks() - start, 500u);
    m_Modes->ShowMenuOverlay(false);
    EXPECT_EQ(m_Modes->MenuOverlay(), nullptr);
}

TEST_F(VirtualMusicFormModesTest, AMenuWithoutAnOverlayClassRaises) {
    BuildModes({.Player = Model()});
    try {
        m_Modes->ShowMenuOverlay(true);
        FAIL() << "no exception";
    } catch (const EKivFatal& e) {
        EXPECT_STREQ(e.what(), "MenuOverlayClass not defined!");
    }
}

TEST_F(VirtualMusicFormModesTest, MovingWithAPendingColourRequestShowsTheColourListAndClearsIt) {
    BuildModes({.Player = Model()});
    for (int32_t index : {2, -1}) {
        SCOPED_TRACE(index);
        const int before = m_Modes->Count("ShowColourList");
        m_Modes->SetPendingColourRequest(index);
        SetStates({stMove});
        EXPECT_EQ(m_Modes->Count("ShowColourList") - before, index == -1 ? 0 : 1);
        EXPECT_FALSE(m_Modes->PendingColourRequest());
        ClearStates({stMove});
    }
}

TEST_F(VirtualMusicFormModesTest, TvDarknessFollowsTheDisplayTimeout) {
    BuildModes({.Player = Model()});
    m_Modes->SetTimeoutDarkness(180);
    // The navigator's display time-out strikes (as the bus delivers it).
    TIpcPcGUISource& node = *m_Modes->IpcSource();
    const TIpcDisplayTimeout timeout{1, 0};
    ASSERT_TRUE(node.GetClient()->Notify(node.GetClient()->GetNameId(),
                                         m_Modes->Ipc()->NameToId("OnDisplayTimeout"), &timeout,
                                         sizeof timeout));
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::Windowing::PumpMessages();
        return node.GetDisplayTimeout().Active == 1;
    }));
    m_Modes->ChangeDarkness(0);
    EXPECT_EQ(m_Modes->Darkness(), 0) << "the PC look keeps the level";
    m_Modes->SetPresentation(1);
    m_Modes->ChangeDarkness(0);
    EXPECT_EQ(m_Modes->Darkness(), 180);
    EXPECT_EQ(m_Modes->ListViewA()->List()->Darken(), 180);
}

TEST_F(VirtualMusicFormModesTest, FadeDarknessEndsAtItsFinalLevel) {
    BuildModes({.Player = Model()});
    m_Modes->SetDarknessLevel(90);
    const uint64_t start = m_Clock->Ticks();
    m_Modes->FadeDarkness(0);
    EXPECT_EQ(m_Modes->Darkness(), 0);
    EXPECT_EQ(m_Clock->Ticks(), start);
    // Frames of 10 ms never meet 333 exactly: the fade still ends fully dark.
    m_Modes->FadeDarkness(333);
    EXPECT_EQ(m_Modes->Darkness(), 255);
    EXPECT_LE(m_Clock->Ticks() - start, 343u);
}

TEST_F(VirtualMusicFormModesTest, BusyInPcClearsTheModesAndThePlayersEntryUnlessAShortSourceHidThem) {
    for (const char* hidden : {"", "QTunes", "QWaves", "Radio"}) {
        SCOPED_TRACE(hidden);
        {
            Platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey("\\Software\\Arvelon\\KivPlayer", true));
            registry.WriteString("HiddenSourceName", hidden);
        }
        BuildModes({.Player = Model()});
        m_Modes->SetDisplayMode(3);
        m_Modes->ToggleViewMode(4);
        m_Modes->Player()->CurrentEntry = TDbId(1, 1, 1);
        m_Modes->SetBusyState(true);
        EXPECT_TRUE(m_Modes->Busy());
        EXPECT_EQ(m_Modes->DisplayMode(), 0);
        EXPECT_EQ(m_Modes->ViewMode(), 0);
        EXPECT_FALSE(m_Modes->ViewVisible());
        EXPECT_FALSE(m_Modes->Visible());
        const bool kept = std::string(hidden) == "QTunes" || std::string(hidden) == "QWaves";
        EXPECT_EQ(m_Modes->Player()->CurrentEntry.IsRoot(), !kept);
        m_Modes->SetBusyState(false);
        EXPECT_TRUE(m_Modes->Visible());
        FreeForm();
    }
}

TEST_F(VirtualMusicFormModesTest, RandomPlaySwitchesOnceAndTellsTheBus) {
    BuildModes({.Player = Model()});
    m_Modes->SetRandomPlayState(true);
    ASSERT_TRUE(m_Modes->IsRandomPlayOn());
    TRandomPlay* first = m_Modes->RandomPlay();
    m_Modes->SetRandomPlayState(true);
    EXPECT_EQ(m_Modes->RandomPlay(), first);
    m_Modes->SetRandomPlayState(false);
    EXPECT_FALSE(m_Modes->IsRandomPlayOn());
}

// A presentation change lets go of the looks and takes the new ones: the lists
// draw their rows with the new presentation's artwork and colours, as their
// panes do.
TEST_F(VirtualMusicFormModesTest, ThePanesListsFollowTheNewPresentationsArtwork) {
    BuildModes({.Player = Model()});
    for (uint8_t mode : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(mode));
        m_Modes->SetPresentation(mode);
        for (TMusicListViewEx* pane : {m_Modes->ListViewA(), m_Modes->ListViewB()}) {
            ASSERT_NE(pane->Bitmaps(), nullptr);
            EXPECT_EQ(pane->List()->Bitmaps(), pane->Bitmaps());
            EXPECT_EQ(pane->List()->Colors(), pane->Colors());
            EXPECT_EQ(pane->List()->GetItemHeight(), mode == 1 ? 65 : 52);
        }
    }
}

}  // namespace
