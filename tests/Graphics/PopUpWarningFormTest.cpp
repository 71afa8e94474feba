// The pop-up warning on the headless backend: keys and mouse, sizes, the
// application handler it borrows, and its modal loop.

#include "Graphics/PopUpWarningForm.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "Graphics/Forms.h"
#include "Graphics/PopupMenuAssetsUnit.h"
#include "KivBitmapTestHost.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;
using TButton3 = TPopUpWrngWindow::TButton3;
using TCheckbox = TPopUpWrngWindow::TCheckbox;

namespace {

class TRecorder : public TObject {
public:
    void Choice(TObject* sender) { Events.push_back(sender ? "choice" : "choice(nil)"); }
    void Cancel(TObject* sender) { Events.push_back(sender ? "cancel(sender)" : "cancel"); }
    void Message(Platform::TMessage& message, bool&) {
        if (message.Msg == WM_KEYDOWN)
            Keys.push_back(static_cast<uint16_t>(message.WParam));
    }
    void Close(TObject*, TCloseAction& action) {
        Events.push_back("owner closed");
        action = TCloseAction::Hide;
    }
    std::vector<std::string> Events;
    std::vector<uint16_t> Keys;
};

class PopUpWarningFormTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Backend.SetScreen(RECT{0, 0, 1024, 768}, {RECT{0, 0, 1024, 768}});
        SetBackend(&m_Backend);
        m_Owner = new TForm(nullptr);
        m_Owner->SetBounds(0, 0, 1024, 768);
        m_Owner->Show();
        m_Window = TPopUpWrngWindow::CreateWindow(m_Owner);
        m_Window->SetPopupParent(m_Owner);
        m_Window->OnChoice = TNotifyEvent::Bind(&m_Recorder, &TRecorder::Choice);
        m_Window->OnCancel = TNotifyEvent::Bind(&m_Recorder, &TRecorder::Cancel);
        Application().OnMessage = TApplicationMessageEvent::Bind(&m_Recorder, &TRecorder::Message);
        PumpMessages();
    }
    void TearDown() override {
        TObject::Free(m_Owner);
        Application().OnMessage = TApplicationMessageEvent();
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    TPopUpWarningForm& Panel() { return *m_Window->Panel(); }
    void Ask(TButton3 button3, TCheckbox checkbox) {
        m_Window->ShowWarning("Delete", "Delete the files?", "YES", "NO", button3, checkbox);
        PumpMessages();
    }
    // Keys go to the owner's window: the pop-up sees every key of the process.
    void Key(uint16_t key, uint32_t modifiers = 0) {
        m_Backend.SetModifiers(modifiers);
        m_Backend.KeyDown(*m_Owner->Window(), key);
        PumpMessages();
        m_Backend.SetModifiers(0);
    }
    // At the centre, or at (x, y) of the node (the tick box's image is at its top left).
    void ClickNode(TKivBitmap* node, int32_t x = -1, int32_t y = -1) {
        TPoint p = node->PointToControl(x < 0 ? TPoint{node->Width() / 2, node->Height() / 2} : TPoint{x, y});
        m_Backend.Click(*m_Window->Window(), p.X, p.Y);
        PumpMessages();
    }

    THeadlessBackend m_Backend;
    TForm* m_Owner = nullptr;
    TPopUpWrngWindow* m_Window = nullptr;  // owned by m_Owner
    TRecorder m_Recorder;
};

TEST(PopUpWidth, TwoFifthsOnFourThreeOrTallerElseAThird) {
    struct {
        int32_t Width, Height, Expected;
    } cases[] = {{1024, 768, 409},  {1280, 720, 426}, {800, 600, 320},
                 {1920, 1080, 640}, {768, 1024, 307}, {1280, 960, 512}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPopupWidth(c.Width, c.Height), c.Expected) << c.Width << "x" << c.Height;
}

// The leak check of the sanitizer build is what fails here when the window's
// own root is not given back.
TEST_F(PopUpWarningFormTest, APanelThatCannotBeBuiltLeavesNothingBehind) {
    const TPopUpPanelClass failing = [](TKivObjects*) -> TPopUpWarningForm* {
        throw std::runtime_error("artwork missing");
    };
    EXPECT_THROW(TPopUpWrngWindow::CreateWindow(m_Owner, failing), std::runtime_error);
    PumpMessages();
    ASSERT_TRUE(m_Window->Panel());
    Ask(TButton3::Hidden, TCheckbox::Hidden);
    EXPECT_TRUE(m_Window->Visible());
}

TEST_F(PopUpWarningFormTest, WindowIsBorderlessTopMostToolWindowCentredAboveItsOwner) {
    const TWindowStyles& styles = m_Window->Window()->Styles();
    EXPECT_TRUE(styles.Borderless);
    EXPECT_TRUE(styles.TopMost);
    EXPECT_TRUE(styles.ToolWindow);
    EXPECT_EQ(m_Window->Window()->Owner(), m_Owner->Window());

    struct {
        TCheckbox Checkbox;
        int32_t Height, ButtonTop, PanelHeight;
    } cases[] = {{TCheckbox::Shown, 210, 145, 220}, {TCheckbox::Hidden, 180, 115, 190}};
    for (const auto& c : cases) {
        Ask(TButton3::Hidden, c.Checkbox);
        EXPECT_TRUE(m_Window->Visible());
        EXPECT_EQ(m_Window->Width(), 409);
        EXPECT_EQ(m_Window->Height(), c.Height);
        EXPECT_EQ(m_Window->Left(), (1024 - 409) / 2);
        EXPECT_EQ(m_Window->Top(), (768 - c.Height) / 2);
        EXPECT_EQ(Panel().Width(), 409);
        EXPECT_EQ(Panel().Height(), c.PanelHeight);
        for (TKivButton* button : {Panel().Button1, Panel().Button2, Panel().Button3})
            EXPECT_EQ(button->MarginTop(), c.ButtonTop);
        EXPECT_EQ(Panel().TitleLabel->Width(), 399);
        EXPECT_EQ(Panel().TextLabel->Width(), 334);
        EXPECT_EQ(Panel().CheckboxButton->Visible(), c.Checkbox == TCheckbox::Shown);
        // Inside the 2-pixel frame of the window's colour.
        EXPECT_EQ(m_Window->Root()->GetBoundsRect().Left, 2);
        EXPECT_EQ(m_Window->Root()->Width(), 409 - 4);
        EXPECT_EQ(m_Window->Root()->Height(), c.Height - 4);
        EXPECT_EQ(THeadlessBackend::Pixel(*m_Window->Window(), 0, 0), 0x616161u);
        EXPECT_EQ(THeadlessBackend::Pixel(*m_Window->Window(), 1, c.Height / 2), 0x616161u);
        EXPECT_EQ(THeadlessBackend::Pixel(*m_Window->Window(), 200, 60), 0x3C3C3Cu);
        Key(VK_ESCAPE);
    }
}

TEST_F(PopUpWarningFormTest, KeysChooseTheHighlightedButton) {
    struct {
        const char* Name;
        TButton3 Button3;
        std::vector<std::pair<uint16_t, uint32_t>> Keys;
        const char* Chosen;
    } cases[] = {
        {"enter", TButton3::Hidden, {{VK_RETURN, 0}}, "YES"},
        {"tab", TButton3::Hidden, {{VK_TAB, 0}, {VK_RETURN, 0}}, "NO"},
        {"tab twice wraps", TButton3::Hidden, {{VK_TAB, 0}, {VK_TAB, 0}, {VK_RETURN, 0}}, "YES"},
        {"tab twice to third", TButton3::Shown, {{VK_TAB, 0}, {VK_TAB, 0}, {VK_RETURN, 0}}, "CANCEL"},
        {"right thrice wraps",
         TButton3::Shown,
         {{VK_RIGHT, 0}, {VK_RIGHT, 0}, {VK_RIGHT, 0}, {VK_RETURN, 0}},
         "YES"},
        {"left to third", TButton3::Shown, {{VK_LEFT, 0}, {VK_RETURN, 0}}, "CANCEL"},
        {"left to second", TButton3::Hidden, {{VK_LEFT, 0}, {VK_RETURN, 0}}, "NO"},
        {"left from third", TButton3::Shown, {{VK_LEFT, 0}, {VK_LEFT, 0}, {VK_RETURN, 0}}, "NO"},
        {"shift+tab not taken", TButton3::Hidden, {{VK_TAB, ShiftShift}, {VK_RETURN, 0}}, "YES"},
        {"ctrl+tab not taken", TButton3::Hidden, {{VK_TAB, ShiftCtrl}, {VK_RETURN, 0}}, "YES"},
    };
    for (const auto& c : cases) {
        m_Recorder.Events.clear();
        m_Recorder.Keys.clear();
        Ask(c.Button3, TCheckbox::Hidden);
        for (auto [key, modifiers] : c.Keys) Key(key, modifiers);
        EXPECT_EQ(m_Window->ChosenCaption(), c.Chosen) << c.Name;
        EXPECT_FALSE(m_Window->Visible()) << c.Name;
        EXPECT_EQ(m_Recorder.Events, std::vector<std::string>{"choice"}) << c.Name;
        // Only what the pop-up left reached the handler it replaced.
        for (uint16_t key : m_Recorder.Keys) EXPECT_NE(key, VK_RETURN) << c.Name;
        for (TKivButton* button : {Panel().Button1, Panel().Button2, Panel().Button3})
            EXPECT_FALSE(button->Active()) << c.Name;
    }
}

TEST_F(PopUpWarningFormTest, HighlightFollowsTheActiveButton) {
    Ask(TButton3::Shown, TCheckbox::Hidden);
    EXPECT_TRUE(TPopUpWarningForm::HighlightShown(Panel().Button1));
    Key(VK_TAB);
    EXPECT_FALSE(TPopUpWarningForm::HighlightShown(Panel().Button1));
    EXPECT_TRUE(TPopUpWarningForm::HighlightShown(Panel().Button2));
    EXPECT_TRUE(Panel().Button2->Active());
    Key(VK_TAB);
    EXPECT_TRUE(TPopUpWarningForm::HighlightShown(Panel().Button3));
    Key(VK_ESCAPE);
}

TEST_F(PopUpWarningFormTest, EscapeCancelsAndModifiedKeysPassThrough) {
    Ask(TButton3::Hidden, TCheckbox::Hidden);
    Key(VK_ESCAPE, ShiftAlt);
    Key(VK_RETURN, ShiftCtrl);
    EXPECT_TRUE(m_Window->Visible()) << "Alt+Escape and Ctrl+Enter are not the pop-up's";
    EXPECT_EQ(m_Recorder.Keys, (std::vector<uint16_t>{}))
        << "the replaced handler does not run while the pop-up is up";
    Key(VK_ESCAPE);
    EXPECT_FALSE(m_Window->Visible());
    EXPECT_EQ(m_Window->ChosenCaption(), "");
    EXPECT_EQ(m_Recorder.Events, std::vector<std::string>{"cancel"});
}

TEST_F(PopUpWarningFormTest, MouseChoosesAndTicks) {
    Ask(TButton3::Hidden, TCheckbox::Shown);
    EXPECT_FALSE(Panel().Ticked);
    ClickNode(Panel().CheckboxButton, 10, 10);
    EXPECT_TRUE(Panel().Ticked);
    EXPECT_EQ(Panel().CheckboxButton->BitmapName(), "CheckboxSelected");
    ClickNode(Panel().CheckboxButton, 10, 10);
    EXPECT_FALSE(Panel().Ticked);
    EXPECT_EQ(Panel().CheckboxButton->BitmapName(), "Checkbox");
    ClickNode(Panel().CheckboxButton, 10, 10);
    ClickNode(Panel().Button2);
    EXPECT_EQ(m_Window->ChosenCaption(), "NO");
    EXPECT_TRUE(Panel().Ticked) << "the owner reads the tick after the choice";
    EXPECT_EQ(m_Recorder.Events, std::vector<std::string>{"choice"});
    // The next question starts unticked.
    Ask(TButton3::Hidden, TCheckbox::Shown);
    EXPECT_FALSE(Panel().Ticked);
    Key(VK_ESCAPE);
}

TEST_F(PopUpWarningFormTest, ALaterQuestionShowsThePanelWithTheFirstButtonActive) {
    Ask(TButton3::Hidden, TCheckbox::Hidden);
    Key(VK_ESCAPE);
    EXPECT_FALSE(Panel().Visible());
    Ask(TButton3::Hidden, TCheckbox::Hidden);
    EXPECT_TRUE(Panel().Visible()) << "a panel hidden by Escape is shown again";
    EXPECT_TRUE(Panel().Button1->Active()) << "after a cancel no button was active";
    Key(VK_TAB);
    Key(VK_RETURN);
    EXPECT_EQ(m_Window->ChosenCaption(), "NO");
    Ask(TButton3::Hidden, TCheckbox::Hidden);
    Key(VK_RETURN);
    EXPECT_EQ(m_Window->ChosenCaption(), "YES") << "after a choice Enter works again";
}

TEST_F(PopUpWarningFormTest, TheReplacedHandlerIsSavedOnceAndPutBack) {
    const TApplicationMessageEvent original = Application().OnMessage;
    Ask(TButton3::Hidden, TCheckbox::Hidden);
    Ask(TButton3::Shown, TCheckbox::Hidden);  // a second question while up
    EXPECT_TRUE(m_Window->HookInstalled());
    EXPECT_TRUE(m_Window->SavedOnMessage() == original);
    EXPECT_TRUE(Application().OnMessage ==
                TApplicationMessageEvent::Bind(m_Window, &TPopUpWrngWindow::AppMessage));
    Key(VK_RETURN);
    EXPECT_TRUE(Application().OnMessage == original);
    EXPECT_FALSE(m_Window->HookInstalled());
    Key('A');
    EXPECT_EQ(m_Recorder.Keys, std::vector<uint16_t>{'A'}) << "keys reach the application's handler again";
    // Also after a cancel, and with no handler before.
    Application().OnMessage = TApplicationMessageEvent();
    Ask(TButton3::Hidden, TCheckbox::Hidden);
    Key(VK_ESCAPE);
    EXPECT_FALSE(static_cast<bool>(Application().OnMessage));
}

TEST_F(PopUpWarningFormTest, ModalQuestionDefersACloseRequestOfItsOwner) {
    TRecorder ownerEvents;
    m_Owner->OnClose = TCloseEvent::Bind(&ownerEvents, &TRecorder::Close);
    m_Window->ShowWarning("Quit", "Stop the music?", "YES", GetProductName(), TButton3::Hidden,
                          TCheckbox::Hidden);
    EXPECT_FALSE(m_Window->Visible()) << "the owner shows it modally";
    // Queued before the loop runs: the loop dispatches them in order.
    Platform::PostMessage(m_Owner->Handle(), WM_CLOSE, 0, 0);
    m_Backend.KeyDown(*m_Owner->Window(), VK_TAB);
    m_Backend.KeyDown(*m_Owner->Window(), VK_RETURN);
    int result = m_Window->ShowModal();
    EXPECT_EQ(m_Window->ChosenCaption(), GetProductName());
    EXPECT_NE(result, 0);
    EXPECT_TRUE(ownerEvents.Events.empty()) << "the close request waited for the question";
    EXPECT_TRUE(m_Owner->Visible());
    PumpMessages();
    EXPECT_EQ(ownerEvents.Events, std::vector<std::string>{"owner closed"}) << "and was not lost";
    EXPECT_FALSE(m_Owner->Visible());
    EXPECT_EQ(Application().ModalLevel(), 0);
}

TEST_F(PopUpWarningFormTest, ModalEscapeEndsTheLoopWithCancel) {
    m_Window->ShowWarning("Quit", "Stop?", "YES", GetProductName(), TButton3::Hidden, TCheckbox::Hidden);
    m_Backend.KeyDown(*m_Owner->Window(), VK_ESCAPE);
    EXPECT_EQ(m_Window->ShowModal(), 2);
    EXPECT_EQ(m_Window->ChosenCaption(), "");
    EXPECT_FALSE(m_Window->Visible());
    EXPECT_EQ(m_Recorder.Events, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(m_Window->HookInstalled());
}

TEST_F(PopUpWarningFormTest, ThePopUpTakesTheFocusBackWhileUp) {
    Ask(TButton3::Hidden, TCheckbox::Hidden);
    EXPECT_EQ(TWindow::ActiveWindow(), m_Window->Window());
    m_Owner->Window()->Activate();
    PumpMessages();
    EXPECT_EQ(TWindow::ActiveWindow(), m_Window->Window());
    Key(VK_RETURN);
    m_Owner->Window()->Activate();
    PumpMessages();
    EXPECT_EQ(TWindow::ActiveWindow(), m_Owner->Window()) << "a hidden pop-up lets go";
}

}  // namespace
