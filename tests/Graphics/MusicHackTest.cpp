// The hack form hands its activation on to its target.

#include "Graphics/MusicHack.h"

#include "KivTest.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

class MusicHackTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    THeadlessBackend m_Backend;
};

TEST_F(MusicHackTest, StoredFormIsATitledToolWindow) {
    TMusicHackForm* hack = new TMusicHackForm(nullptr);
    EXPECT_EQ(hack->Caption(), "KivNetMusic");
    EXPECT_EQ(hack->Window()->Title(), "KivNetMusic");
    EXPECT_TRUE(hack->WindowStyles().ToolWindow);
    EXPECT_TRUE(hack->WindowStyles().TopMost);
    EXPECT_TRUE(hack->WindowStyles().Borderless);
    EXPECT_EQ(hack->Width(), 536);
    EXPECT_EQ(hack->Height(), 64);
    EXPECT_EQ(hack->ActivateTarget(), 0u);
    TObject::Free(hack);
}

TEST_F(MusicHackTest, ActivatingTheHackWindowActivatesItsTarget) {
    TForm* browser = new TForm(nullptr);
    TForm* other = new TForm(nullptr);
    TMusicHackForm* hack = new TMusicHackForm(browser);
    for (TForm* form : {browser, other, static_cast<TForm*>(hack)}) form->Show();
    // Without a target the hack window keeps what it gets.
    hack->Window()->Activate();
    PumpMessages();
    EXPECT_EQ(TWindow::ActiveWindow(), hack->Window());

    hack->SetActivateTarget(browser);
    other->SetFocus();
    PumpMessages();
    hack->Window()->Activate();  // the task switcher picks the hack window
    PumpMessages();
    EXPECT_EQ(TWindow::ActiveWindow(), browser->Window());
    EXPECT_TRUE(browser->Active());
    EXPECT_FALSE(hack->Active());

    // Deactivation leaves the active window alone.
    hack->Window()->Activate();
    PumpMessages();
    other->SetFocus();
    PumpMessages();
    EXPECT_EQ(TWindow::ActiveWindow(), other->Window());

    // A target that went is not followed.
    TObject::Free(browser);  // frees the hack form too
    TMusicHackForm* orphan = new TMusicHackForm(nullptr);
    orphan->Show();
    TForm* gone = new TForm(nullptr);
    orphan->SetActivateTarget(gone);
    TObject::Free(gone);
    orphan->Window()->Activate();
    PumpMessages();
    EXPECT_EQ(TWindow::ActiveWindow(), orphan->Window());
    TObject::Free(orphan);
    TObject::Free(other);
}

}  // namespace
