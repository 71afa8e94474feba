// The player's dialogs at their stored sizes and the transparent strip, on the
// headless backend.

#include <algorithm>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Windowing/Headless.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Forms/ChangeDisplayUnit.h"
#include "Player/Forms/ErrorUnit.h"
#include "Player/Forms/TransparentUnit.h"
#include "Wait.h"

using namespace Platform::Windowing;
namespace G = Platform::Gdi;

namespace {

class SideFormsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        G::InstallTextEngine();
    }
    void TearDown() override {
        for (auto it = m_Forms.rbegin(); it != m_Forms.rend(); ++it) TObject::Free(*it);
        G::SetScreenBitsPerPixel(24);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    template <class T>
    T* Keep(T* form) {
        m_Forms.push_back(form);
        return form;
    }
    static void ExpectRect(const G::RECT& r, int32_t left, int32_t top, int32_t width, int32_t height) {
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.right - r.left, width);
        EXPECT_EQ(r.bottom - r.top, height);
    }

    THeadlessBackend m_Backend;
    std::vector<TForm*> m_Forms;
};

TEST_F(SideFormsTest, DialogsHaveTheirStoredLayout) {
    TErrorForm* error = Keep(new TErrorForm(nullptr));
    EXPECT_EQ(error->Caption(), "KivPlayer");
    EXPECT_EQ(error->Width(), 297);
    EXPECT_EQ(error->Height(), 164);
    EXPECT_TRUE(error->WindowStyles().ToolWindow);
    EXPECT_TRUE(error->WindowStyles().FixedSize);
    ExpectRect(error->ErrorMemo->Bounds, 8, 8, 281, 113);
    ExpectRect(error->CloseButton->Bounds, 104, 136, 76, 20);
    EXPECT_EQ(error->CloseButton->Caption, "&Close");
    EXPECT_EQ(error->DefaultButton(), error->CloseButton);
    EXPECT_FALSE(error->ErrorMemo->TabStop());
    EXPECT_FALSE(error->Visible());

    TChangeDisplayForm* check = Keep(new TChangeDisplayForm(nullptr));
    EXPECT_EQ(check->Caption(), "KivPlayer");
    EXPECT_EQ(check->Width(), 306);
    EXPECT_EQ(check->Height(), 177);
    ExpectRect(check->StaticText->Bounds, 24, 16, 257, 113);
    ExpectRect(check->YesButton->Bounds, 16, 144, 75, 20);
    ExpectRect(check->NoButton->Bounds, 96, 144, 75, 20);
    ExpectRect(check->DontShowAgainButton->Bounds, 184, 144, 105, 20);
    EXPECT_EQ(check->DefaultButton(), check->YesButton);
    EXPECT_EQ(check->DontShowAgainButton->Caption, "&Don't show again");
}

TEST_F(SideFormsTest, ErrorsPileUpSeparatedByAnEmptyLineAndShowTheForm) {
    TErrorForm* form = Keep(new TErrorForm(nullptr));
    form->AddError("Docking failed: the right edge is taken.");
    form->AddError("Docking failed: the left edge is taken.");
    EXPECT_FALSE(form->Visible()) << "shown by the posted message";
    PumpMessages();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->ErrorMemo->Text(),
              "Docking failed: the right edge is taken.\r\n\r\nDocking failed: the left edge is taken.");
    EXPECT_EQ(form->ErrorMemo->SelStart(), static_cast<int32_t>(form->ErrorMemo->Text().size()));
    EXPECT_EQ(form->Left(), (1920 - 297) / 2);
    EXPECT_EQ(form->Top(), (1080 - 164) / 2);

    // Close hides the form and forgets the messages.
    m_Backend.KeyDown(*form->Window(), VK_RETURN);
    PumpMessages();
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(form->ErrorMemo->Lines().empty());
}

TEST_F(SideFormsTest, TheOldestLineGivesWayBeyondAHundred) {
    struct TCase {
        int Lines;
        std::string First;
        size_t After;
    };
    const TCase cases[] = {{100, "line 1", 102}, {101, "line 2", 102}, {103, "line 4", 102}};
    for (const TCase& c : cases) {
        TErrorForm* form = Keep(new TErrorForm(nullptr));
        std::string text;
        for (int i = 1; i <= c.Lines; ++i) text += (i > 1 ? "\r\n" : "") + ("line " + std::to_string(i));
        form->ErrorMemo->SetText(text);
        form->AddError("newest");
        EXPECT_EQ(form->ErrorMemo->Lines().front(), c.First) << c.Lines;
        EXPECT_EQ(form->ErrorMemo->Lines().size(), c.After) << c.Lines;
        EXPECT_EQ(form->ErrorMemo->Lines().back(), "newest");
    }
}

TEST_F(SideFormsTest, DisplayCheckTellsTheScreenAndRemembersDontShowAgain) {
    m_Backend.ChangeDisplay(RECT{0, 0, 640, 480}, {}, 8);
    EXPECT_TRUE(TChangeDisplayForm::IsDisplayCheckNeeded(640, 480, 8));
    struct TScreen {
        int32_t W, H, Bits;
        bool Needed;
    };
    for (const TScreen s : {TScreen{800, 600, 16, false}, TScreen{799, 600, 32, true},
                            TScreen{800, 599, 32, true}, TScreen{1024, 768, 8, true}})
        EXPECT_EQ(TChangeDisplayForm::IsDisplayCheckNeeded(s.W, s.H, s.Bits), s.Needed) << s.W << "x" << s.H;

    TChangeDisplayForm* form = Keep(new TChangeDisplayForm(nullptr));
    form->Show();
    PumpMessages();
    const std::string& text = form->StaticText->Caption;
    EXPECT_NE(text.find("The current screen resolution is 640x480 and 8-bit colour"), std::string::npos)
        << text;
    EXPECT_EQ(
        text.rfind("KivPlayer requires a screen resolution of 800 by 600\n\rpixels and 16-bit colour.", 0),
        0u);
    EXPECT_EQ(form->Left(), (640 - 306) / 2);
    EXPECT_EQ(form->Top(), (480 - 177) / 2);
    EXPECT_FALSE(TChangeDisplayForm::IsCheckSwitchedOff());
    m_Backend.Click(*form->Window(), 200, 150);  // "Don't show again"
    PumpMessages();
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(TChangeDisplayForm::IsCheckSwitchedOff());
    bool stored = false;
    EXPECT_TRUE(ReadPlayerBool("DontCallupDisplayChange", stored));
    EXPECT_TRUE(stored);

    // The next start: a new form on the same small screen stays away.
    TObject::Free(form);
    m_Forms.pop_back();
    Keep(new TChangeDisplayForm(nullptr));
    EXPECT_FALSE(TChangeDisplayForm::IsDisplayCheckNeeded(640, 480, 8));
}

TEST_F(SideFormsTest, YesRunsTheConfiguredProgramFromAnArgumentVector) {
    TChangeDisplayForm* form = Keep(new TChangeDisplayForm(nullptr));
    // No program configured: Yes only hides.
    form->Show();
    m_Backend.Click(*form->Window(), 50, 150);
    PumpMessages();
    EXPECT_FALSE(form->Visible());

    // A value with shell syntax is words, never a shell line: ";" stays inside a file name.
    const std::string made = Root() + "/ran", joined = Root() + "/a;b";
    ASSERT_TRUE(WritePlayerString("DisplaySettingsCommand", "/usr/bin/touch " + made + " " + joined));
    EXPECT_EQ(TChangeDisplayForm::DisplaySettingsCommand(),
              (std::vector<std::string>{"/usr/bin/touch", made, joined}));
    form->Show();
    m_Backend.KeyDown(*form->Window(), VK_RETURN);
    PumpMessages();
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] { return KivTestSupport::FileExists(joined); }));
    EXPECT_TRUE(KivTestSupport::FileExists(made));
    EXPECT_FALSE(KivTestSupport::FileExists(Root() + "/a")) << "no shell split the line";
}

class TStaleCounter : public TObject {
public:
    void Stale(TObject*) { ++Count; }
    int Count = 0;
};

TEST_F(SideFormsTest, TransparentStripLetsThePointerThroughAndReportsRepaints) {
    TForm* main = Keep(new TForm(nullptr));
    main->SetBounds(0, 0, 400, 300);
    main->Show();
    TTransparentForm* strip = Keep(new TTransparentForm(nullptr));
    TStaleCounter counter;
    strip->OnBackgroundStale = TNotifyEvent::Bind(&counter, &TStaleCounter::Stale);
    strip->SetMainForm(main);
    EXPECT_TRUE(strip->WindowStyles().TopMost);
    EXPECT_TRUE(strip->WindowStyles().ToolWindow);
    EXPECT_TRUE(strip->WindowStyles().Borderless);
    EXPECT_TRUE(strip->Window()->Styles().InputTransparent);

    strip->SetBounds(100, 0, 10, 300);
    strip->SetRegion(0, 0, 1, 300);
    ASSERT_NE(strip->Window()->Region(), nullptr);
    ASSERT_EQ(strip->Window()->Region()->size(), 1u);
    EXPECT_EQ((*strip->Window()->Region())[0].right, 1);
    strip->Show();
    PumpMessages();
    EXPECT_GE(counter.Count, 1) << "its first paint";
    EXPECT_EQ(m_Backend.WindowFromPointDesktop(POINT{100, 50}), main->Window()->DesktopWindow());

    // Repainted or activated: stale again, and the activation goes back to the main form.
    int before = counter.Count;
    strip->Window()->Invalidate();
    strip->Window()->Update();
    EXPECT_GT(counter.Count, before);
    before = counter.Count;
    strip->Window()->Activate();
    PumpMessages();
    EXPECT_GT(counter.Count, before);
    EXPECT_TRUE(main->Active());

    strip->SetRegion(0, 0, 0, 300);
    EXPECT_TRUE(strip->Window()->Region()->empty());
    // The main form may go first: the strip forgets it.
    TObject::Free(main);
    m_Forms.erase(m_Forms.begin());
    EXPECT_EQ(strip->MainForm(), nullptr);
    strip->Window()->Activate();
    PumpMessages();
}

}  // namespace
