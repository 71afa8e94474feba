// The tray's pop-up menu on the headless backend: where it opens, which
// items a click reaches, closing by a press outside or Escape, the submenu,
// and a picture of the open menu kept in the build tree.

#include "Tray/App/TrayPopupMenu.h"

#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Screenshot.h"

using namespace Platform::Windowing;

namespace {

// Notes each click and whether the menu was already closed then.
class TClicks : public TObject {
public:
    void Open(TObject*) { Note("open"); }
    void Exit(TObject*) { Note("exit"); }
    void Two(TObject*) { Note("two"); }
    void Note(const std::string& what) {
        Events.push_back(what + (Menu && Menu->Visible() ? " (menu open)" : ""));
    }
    std::vector<std::string> Events;
    TTrayPopupMenu* Menu = nullptr;
};

class TrayPopupMenuTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        Platform::Gdi::InstallTextEngine();
        m_Menu = new TTrayPopupMenu(nullptr);
        m_Clicks.Menu = m_Menu;
        m_Menu->Add("&Open", TNotifyEvent::Bind(&m_Clicks, &TClicks::Open));
        m_Menu->Add("-");
        m_Menu->Items(m_Menu->Add("Disabled", TNotifyEvent::Bind(&m_Clicks, &TClicks::Exit))).Enabled = false;
        m_Menu->Items(m_Menu->Add("Hidden", TNotifyEvent::Bind(&m_Clicks, &TClicks::Exit))).Visible = false;
        m_Menu->Add("E&xit", TNotifyEvent::Bind(&m_Clicks, &TClicks::Exit));
    }
    void TearDown() override {
        TObject::Free(m_Menu);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    void ClickItem(TTrayPopupMenu* menu, int index) {
        const auto r = menu->ItemRect(index);
        m_Backend.Click(*menu->Window(), r.left + 10, (r.top + r.bottom) / 2);
        PumpMessages();
    }
    void Open(int32_t x, int32_t y) {
        m_Menu->Popup(x, y);
        PumpMessages();
    }

    THeadlessBackend m_Backend;
    TTrayPopupMenu* m_Menu = nullptr;
    TClicks m_Clicks;
};

TEST_F(TrayPopupMenuTest, OpensAtThePointerAndAClickRunsTheItemOnceTheMenuIsGone) {
    Open(300, 200);
    EXPECT_TRUE(m_Menu->Visible());
    EXPECT_TRUE(m_Menu->WindowStyles().TopMost);
    EXPECT_EQ(m_Menu->Left(), 300);
    EXPECT_EQ(m_Menu->Top(), 200);
    // Four shown entries: three items and a separator; the hidden one takes no room.
    EXPECT_EQ(m_Menu->Height(), 2 + 3 * TTrayPopupMenu::ItemHeight + TTrayPopupMenu::SeparatorHeight + 2);
    EXPECT_EQ(m_Menu->ItemRect(3).bottom, m_Menu->ItemRect(3).top);

    ClickItem(m_Menu, 2);  // disabled
    ClickItem(m_Menu, 1);  // the separator
    EXPECT_TRUE(m_Menu->Visible());
    EXPECT_TRUE(m_Clicks.Events.empty());

    ClickItem(m_Menu, 4);
    EXPECT_FALSE(m_Menu->Visible());
    EXPECT_EQ(m_Clicks.Events, std::vector<std::string>{"exit"});
}

TEST_F(TrayPopupMenuTest, StaysOnThePointersMonitor) {
    Open(1910, 1075);
    EXPECT_EQ(m_Menu->Left(), 1910 - m_Menu->Width());
    EXPECT_EQ(m_Menu->Top(), 1075 - m_Menu->Height());
}

TEST_F(TrayPopupMenuTest, APressOutsideOrEscapeClosesIt) {
    Open(300, 200);
    // The menu holds the pointer: a press anywhere comes to it, here left of and above it.
    m_Backend.MouseDown(*m_Menu->Window(), 0, -40, -5);
    PumpMessages();
    EXPECT_FALSE(m_Menu->Visible());

    Open(300, 200);
    m_Backend.MouseDown(*m_Menu->Window(), 1, m_Menu->Width() + 3, 10);
    PumpMessages();
    EXPECT_FALSE(m_Menu->Visible());

    Open(300, 200);
    m_Backend.KeyDown(*m_Menu->Window(), VK_ESCAPE);
    PumpMessages();
    EXPECT_FALSE(m_Menu->Visible());
    EXPECT_TRUE(m_Clicks.Events.empty());
}

TEST_F(TrayPopupMenuTest, TheSubmenuOpensBesideItsItemAndClosesWithTheMenu) {
    TTrayPopupMenu* sub = m_Menu->AddSubMenu("More");
    sub->Add("One");
    sub->Add("Two", TNotifyEvent::Bind(&m_Clicks, &TClicks::Two));
    EXPECT_THROW(m_Menu->AddSubMenu("Again"), Exception);
    const int more = m_Menu->Count() - 1;
    Open(300, 200);
    const auto r = m_Menu->ItemRect(more);
    m_Backend.MouseMove(*m_Menu->Window(), r.left + 10, r.top + 5);
    PumpMessages();
    ASSERT_TRUE(sub->Visible());
    EXPECT_EQ(sub->Left(), m_Menu->Left() + m_Menu->Width() - 2);
    EXPECT_EQ(sub->Top(), m_Menu->Top() + r.top);
    EXPECT_EQ(sub->ParentMenu(), m_Menu);

    // Picture of the open menu with its submenu.
    for (TTrayPopupMenu* level : {m_Menu, sub}) {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < level->Height(); ++y)
            for (int32_t x = 0; x < level->Width(); ++x)
                pixels.push_back(THeadlessBackend::Pixel(*level->Window(), x, y));
        const std::string bmp = KivTestSupport::BmpOf(pixels, level->Width(), level->Height());
        int error = 0;
        const std::string name = level == m_Menu ? "/TrayMenu.bmp" : "/TraySubMenu.bmp";
        EXPECT_TRUE(
            Platform::SafeWriteFile(Platform::ExecutableFolder() + name, bmp.data(), bmp.size(), &error));
    }

    // Escape closes the innermost level only.
    m_Backend.KeyDown(*sub->Window(), VK_ESCAPE);
    PumpMessages();
    EXPECT_FALSE(sub->Visible());
    EXPECT_TRUE(m_Menu->Visible());

    m_Backend.MouseMove(*m_Menu->Window(), r.left + 10, r.top + 6);
    PumpMessages();
    ASSERT_TRUE(sub->Visible());
    ClickItem(sub, 1);
    EXPECT_FALSE(sub->Visible());
    EXPECT_FALSE(m_Menu->Visible());
    EXPECT_EQ(m_Clicks.Events, std::vector<std::string>{"two"});
}

}  // namespace
