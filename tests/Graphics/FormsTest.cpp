// The form layer's life cycle and the application's flags and events.

#include "Graphics/Forms.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

std::vector<std::string> g_Steps;

struct TCounter : TObject {
    int Count = 0;
    void Hit(TObject*) { ++Count; }
    TNotifyEvent Event() { return TNotifyEvent::Bind(this, &TCounter::Hit); }
};

class TStepForm : public TForm {
public:
    explicit TStepForm(TComponent* owner, bool raise = false) : TForm(owner), m_Raise(raise) {
        g_Steps.push_back("constructor");
    }
    ~TStepForm() override { g_Steps.push_back("destructor"); }
    void Initialise() override {
        // The override is the one that runs: construction is done.
        g_Steps.push_back(Factory());
        if (m_Raise)
            throw std::runtime_error("initialise failed");
    }
    void AfterConstruction() override { g_Steps.push_back("AfterConstruction"); }
    void BeforeDestruction() override {
        g_Steps.push_back("BeforeDestruction");
        TForm::BeforeDestruction();
    }
    virtual std::string Factory() { return "base factory"; }
    TCloseAction Forced = TCloseAction::Hide;

protected:
    void DoClose(TCloseAction& action) override {
        g_Steps.push_back("DoClose");
        TForm::DoClose(action);
        action = Forced;
    }

private:
    bool m_Raise;
};

class TDerivedForm : public TStepForm {
public:
    using TStepForm::TStepForm;
    std::string Factory() override { return "derived factory"; }
};

class FormsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        g_Steps.clear();
    }
    void TearDown() override {
        Application().SetMainForm(nullptr);
        Application().OnActivate = TNotifyEvent();
        Application().OnDeactivate = TNotifyEvent();
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    THeadlessBackend m_Backend;
};

TEST_F(FormsTest, TwoStepConstructionRunsTheDescendantsOverridesAndFreesOnFailure) {
    TDerivedForm* form = TForm::Create<TDerivedForm>(nullptr);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"constructor", "derived factory", "AfterConstruction"}));
    g_Steps.clear();
    TObject::Free(form);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"BeforeDestruction", "destructor"}));

    g_Steps.clear();
    EXPECT_THROW(TForm::Create<TDerivedForm>(nullptr, true), std::runtime_error);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"constructor", "derived factory", "BeforeDestruction",
                                                 "destructor"}));
}

TEST_F(FormsTest, DoCloseDecidesTheCloseAction) {
    TStepForm* form = new TStepForm(nullptr);
    TCounter freed;
    form->Show();
    form->Close();  // Hide
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(g_Steps.back(), "DoClose");
    form->Show();
    form->Forced = TCloseAction::None;
    form->Close();
    EXPECT_TRUE(form->Visible());
    form->Forced = TCloseAction::Free;
    form->OnDestroy = freed.Event();
    form->Close();
    EXPECT_EQ(freed.Count, 1);
}

TEST_F(FormsTest, ShowAndHideWithoutActivationLeaveTheFocus) {
    TForm* active = new TForm(nullptr);
    TForm* quiet = new TForm(nullptr);
    quiet->SetPopupParent(active);
    active->Show();
    PumpMessages();
    ASSERT_EQ(TWindow::ActiveWindow(), active->Window());
    quiet->ShowWithoutActivation();
    PumpMessages();
    EXPECT_TRUE(quiet->Visible());
    EXPECT_TRUE(quiet->Window()->IsVisible());
    EXPECT_EQ(TWindow::ActiveWindow(), active->Window());
    quiet->SetFocus();
    PumpMessages();
    quiet->HideWithoutActivation();
    PumpMessages();
    EXPECT_FALSE(quiet->Window()->IsVisible());
    // The popup parent was not handed the focus.
    EXPECT_NE(TWindow::ActiveWindow(), active->Window());
    TObject::Free(quiet);
    TObject::Free(active);
}

TEST_F(FormsTest, ChildWindowsFollowTheForm) {
    TForm* form = new TForm(nullptr);
    TKivImage* child = new TKivImage(form);
    form->InsertChildWindow(child);
    EXPECT_EQ(child->Window()->Parent(), form->Window());
    TForm::RemoveChildWindow(child);
    EXPECT_EQ(child->Window()->Parent(), nullptr);
    TObject::Free(form);
}

TEST_F(FormsTest, ApplicationFlagsMainFormRestoreAndActivationEvents) {
    TForm* form = new TForm(nullptr);
    Application().SetToolWindow(true);
    Application().SetMainForm(form);
    EXPECT_TRUE(form->WindowStyles().ToolWindow);
    Application().SetToolWindow(false);
    EXPECT_FALSE(form->WindowStyles().ToolWindow);

    form->Show();
    form->Window()->Minimize();
    Application().Restore();
    EXPECT_FALSE(form->Window()->IsMinimized());

    Application().SetParams({"debug", "Fullscreen"});
    EXPECT_EQ(Application().Params(), (std::vector<std::string>{"debug", "Fullscreen"}));

    TCounter activated;
    TCounter deactivated;
    Application().OnActivate = activated.Event();
    Application().OnDeactivate = deactivated.Event();
    TForm* other = new TForm(nullptr);
    other->Show();
    PumpMessages();
    form->SetFocus();
    PumpMessages();  // a move between own windows is no application activation
    EXPECT_EQ(activated.Count, 1);
    int before = activated.Count;
    form->Window()->Activate();
    PumpMessages();
    EXPECT_EQ(activated.Count, before);
    EXPECT_EQ(deactivated.Count, 0);
    TObject::Free(other);
    TObject::Free(form);  // the main form link goes with it
    EXPECT_EQ(Application().MainForm(), nullptr);
    Application().SetParams({});
}

}  // namespace
