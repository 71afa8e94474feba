// The view area's host window: layout notices to its subscribers (nested
// changes notify once), subscriptions removed by identity, and subscriptions
// that go with either their subscriber or the image. Also the panel that
// follows its children's width and the layered-window calls.

#include "Browser/Form/ViewImage.h"

#include <memory>
#include <string>
#include <vector>

#include "Browser/Form/LayeredWindow.h"
#include "Browser/Form/MusicViewPanel.h"
#include "KivTest.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

// A subscriber with its own observer list, as a node or a form has.
class TSubscriber : public TObject {
public:
    TSubscriber(std::string name, std::vector<std::string>& log) : Name(std::move(name)), m_Log(log) {}
    void Layout(void* data, bool changing) {
        m_Log.push_back(Name + (changing ? " begin " : " end ") + static_cast<const char*>(data));
    }
    void Other(void*, bool) { m_Log.push_back(Name + " other"); }
    TLayoutNotifyEvent LayoutEvent() { return TLayoutNotifyEvent::Bind(this, &TSubscriber::Layout); }
    TLayoutNotifyEvent OtherEvent() { return TLayoutNotifyEvent::Bind(this, &TSubscriber::Other); }

    std::string Name;
    TKivObjects Objects{this};

private:
    std::vector<std::string>& m_Log;
};

class ViewImageTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TViewImage();
    }
    void TearDown() override {
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }

    THeadlessBackend m_Backend;
    TViewImage* m_Image = nullptr;
    std::vector<std::string> m_Log;
    char m_DataA[2] = "a";
    char m_DataB[2] = "b";
};

TEST_F(ViewImageTest, NestedLayoutChangesNotifyBeginAndEndOnce) {
    TSubscriber first("first", m_Log), second("second", m_Log);
    m_Image->AddLayoutNotify(&first.Objects, m_DataA, first.LayoutEvent());
    m_Image->AddLayoutNotify(&second.Objects, m_DataB, second.LayoutEvent());
    m_Image->BeginLayoutChange();
    m_Image->BeginLayoutChange();
    m_Image->EndLayoutChange();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"first begin a", "second begin b"}));
    m_Image->EndLayoutChange();
    EXPECT_EQ(m_Log,
              (std::vector<std::string>{"first begin a", "second begin b", "first end a", "second end b"}));
}

TEST_F(ViewImageTest, AnUnmatchedEndDoesNotSwallowTheNextBegin) {
    TSubscriber first("first", m_Log);
    m_Image->AddLayoutNotify(&first.Objects, m_DataA, first.LayoutEvent());
    m_Image->EndLayoutChange();
    m_Image->BeginLayoutChange();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"first end a", "first begin a"}));
    EXPECT_EQ(m_Image->LayoutChangeCount(), 1);
}

TEST_F(ViewImageTest, RemovingBySubscriberAndEventLeavesTheOthers) {
    TSubscriber first("first", m_Log), second("second", m_Log);
    m_Image->AddLayoutNotify(&first.Objects, m_DataA, first.LayoutEvent());
    m_Image->AddLayoutNotify(&first.Objects, m_DataA, first.OtherEvent());
    m_Image->AddLayoutNotify(&second.Objects, m_DataB, second.LayoutEvent());
    m_Image->AddLayoutNotify(&first.Objects, m_DataB, first.LayoutEvent());
    // The same method of another object, and another method of the same
    // object, are other subscriptions.
    m_Image->RemoveLayoutNotify(&first.Objects, first.LayoutEvent());
    ASSERT_EQ(m_Image->Subscriptions().size(), 2u);
    EXPECT_EQ(first.Objects.Count(), 1);
    m_Image->BeginLayoutChange();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"first other", "second begin b"}));
}

TEST_F(ViewImageTest, SubscriptionsGoWithTheirSubscriberOrTheImage) {
    auto gone = std::make_unique<TSubscriber>("gone", m_Log);
    TSubscriber stays("stays", m_Log);
    m_Image->AddLayoutNotify(&gone->Objects, m_DataA, gone->LayoutEvent());
    m_Image->AddLayoutNotify(&stays.Objects, m_DataB, stays.LayoutEvent());
    gone.reset();
    ASSERT_EQ(m_Image->Subscriptions().size(), 1u);
    m_Image->BeginLayoutChange();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"stays begin b"}));

    // The image goes first: the subscriber's list no longer names the
    // subscription, so the subscriber can go safely afterwards.
    TObject::Free(m_Image);
    m_Image = nullptr;
    EXPECT_EQ(stays.Objects.Count(), 0);
}

TEST_F(ViewImageTest, AHandlerMayRemoveSubscriptionsWhileNotified) {
    struct TRemover : public TObject {
        TViewImage* Image = nullptr;
        TKivObjects* Victim = nullptr;
        TLayoutNotifyEvent VictimEvent;
        TKivObjects Objects{this};
        void Layout(void*, bool) { Image->RemoveLayoutNotify(Victim, VictimEvent); }
    } remover;
    TSubscriber victim("victim", m_Log);
    remover.Image = m_Image;
    remover.Victim = &victim.Objects;
    remover.VictimEvent = victim.LayoutEvent();
    m_Image->AddLayoutNotify(&remover.Objects, nullptr,
                             TLayoutNotifyEvent::Bind(&remover, &TRemover::Layout));
    m_Image->AddLayoutNotify(&victim.Objects, m_DataA, victim.LayoutEvent());
    m_Image->BeginLayoutChange();
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(m_Image->Subscriptions().size(), 1u);
}

TEST_F(ViewImageTest, PanelTakesTheWidthOfItsVisibleChildren) {
    std::unique_ptr<TMusicViewPanel, void (*)(TObject*)> panel(new TMusicViewPanel(), &TObject::Free);
    std::vector<std::unique_ptr<TKivBitmap, void (*)(TObject*)>> panes;
    for (int32_t width : {120, 80, 300}) {
        panes.emplace_back(new TKivBitmap(), &TObject::Free);
        panes.back()->SetBounds(0, 0, width, 50);
        panes.back()->SetParent(panel.get());
    }
    panes[2]->SetVisible(false);
    panel->AlignChildren();
    EXPECT_EQ(panel->Width(), 200);
    panes[2]->SetVisible(true);
    panes[0]->SetVisible(false);
    panel->AlignChildren();
    EXPECT_EQ(panel->Width(), 380);
    for (auto& pane : panes) pane->SetParent(nullptr);
}

TEST_F(ViewImageTest, LayeredWindowsOnlyWhereTheDesktopComposites) {
    Platform::Windowing::TWindow* window = m_Image->Window();
    ASSERT_NE(window, nullptr);
    m_Backend.SetCompositor(THeadlessBackend::TCompositor::None);
    EXPECT_FALSE(IsLayeredWindowSupported());
    EXPECT_FALSE(UpdateLayeredWindowSafe(window, 128));
    EXPECT_EQ(window->Opacity(), 255);

    m_Backend.SetCompositor(THeadlessBackend::TCompositor::Running);
    EXPECT_TRUE(IsLayeredWindowSupported());
    EXPECT_TRUE(UpdateLayeredWindowSafe(window, 128));
    EXPECT_EQ(window->Opacity(), 128);
    EXPECT_FALSE(UpdateLayeredWindowSafe(nullptr, 128));
}

}  // namespace
