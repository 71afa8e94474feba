// The lists' pop-up menus on the headless window system and the fake clock:
// the entries and sizes SetEntries gives, placement inside the pane, outside
// and entry clicks with the posted close, the colour-list texts, the drag-in
// menu's candidates, and the list's close and free rules.

#include <string>
#include <vector>

#include "Browser/ListView/MusicListViewPopupMenu.h"
#include "Graphics/KivButton.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MouseTestSupport.h"
#include "Platform/Classes/Format.h"

namespace {

using namespace ListViewTest;
using namespace Platform::Windowing;

struct TMenuLog {
    std::vector<int32_t> Closed;  // ChosenIndex at each close
    std::vector<TMusicListViewItem*> ClosedItems;
    int Shown = 0;
    TMusicListView* List = nullptr;
    void PopupClosed(TObject*, TMusicListViewItem* item) {
        Closed.push_back(List->PopupMenu() ? List->PopupMenu()->ChosenIndex : -99);
        ClosedItems.push_back(item);
    }
    void PopupShow(TObject*, TMusicListViewItem*) { ++Shown; }
    void ColourName(int32_t index, std::string& name) {
        static const char* names[] = {"", "Red", "Green", "Sunset", "Blue"};
        name = index >= 1 && index <= 4 ? names[index] : "";
    }
};

class MusicListViewPopupMenuTest : public HostedListTest {
protected:
    void SetUp() override {
        HostedListTest::SetUp();
        MakeGroups();
        m_Log.List = m_List.get();
        m_List->OnPopupClosed = TMusicListView::TItemEvent::Bind(&m_Log, &TMenuLog::PopupClosed);
        m_List->OnPopupShow = TMusicListView::TItemEvent::Bind(&m_Log, &TMenuLog::PopupShow);
    }
    TMusicListViewRightClickDefaultMenu* DefaultMenu() {
        return dynamic_cast<TMusicListViewRightClickDefaultMenu*>(m_List->PopupMenu());
    }
    // The captions of the menu's children after the two spacers ("-" for the separator).
    std::vector<std::string> Shown(TMusicListViewRightClickDefaultMenu* menu) {
        std::vector<std::string> shown;
        for (int32_t i = 2; i < menu->ChildCount(); ++i) {
            TKivBitmap* child = menu->Children(i);
            if (child == menu->Separator()) {
                shown.push_back("-");
                continue;
            }
            for (int32_t e = 0; e < TMusicListViewRightClickDefaultMenu::EntryCount; ++e)
                if (menu->Button(e) == child)
                    shown.push_back(std::to_string(e));
        }
        return shown;
    }
    // The right part of an entry, away from its caption: the whole entry is its hit area.
    TPoint EntryPoint(TKivBitmap* node) {
        int32_t x = 0, y = 0;
        node->GetOffsetTo(x, y, nullptr);
        return TPoint{x + node->Width() - 5, y + node->Height() / 2};
    }
    TMenuLog m_Log;
};

TEST_F(MusicListViewPopupMenuTest, SetEntriesChoosesButtonsSeparatorAndSize) {
    m_List->SetPopupItem(FindRow(*m_List, "a1"));
    TMusicListViewRightClickDefaultMenu* menu = DefaultMenu();
    ASSERT_NE(menu, nullptr);
    const struct {
        std::vector<int32_t> Entries;
        std::vector<std::string> Shown;
        int32_t Width, Height;
    } cases[] = {
        {{0, 8, 9}, {"0", "8", "9"}, 200, 75},
        {{17, 21}, {"17", "-", "21"}, 204, 55},
        {{21}, {"21"}, 200, 25},
        {{16, 17, 30}, {"16", "-", "17"}, 204, 55},
        {TMusicListViewRightClickDefaultMenu::DefaultEntries,
         {"0", "4", "5", "6", "7", "8", "9", "10", "11", "16", "17", "19", "20", "-", "21"},
         204,
         14 * 25 + 5},
    };
    for (const auto& c : cases) {
        menu->SetEntries(c.Entries);
        EXPECT_EQ(Shown(menu), c.Shown) << c.Width << "/" << c.Height;
        EXPECT_EQ(menu->Width(), c.Width);
        EXPECT_EQ(menu->Height(), c.Height);
    }
}

TEST_F(MusicListViewPopupMenuTest, EntryTextsNameTheProductAndTheColourLists) {
    m_List->OnGetColourListName = TMusicListView::TColourListNameEvent::Bind(&m_Log, &TMenuLog::ColourName);
    m_List->SetPopupItem(FindRow(*m_List, "a1"));
    TMusicListViewRightClickDefaultMenu* menu = DefaultMenu();
    const std::string add = GetString(TTextId::ListMenuAddToColour);
    const std::string remove = GetString(TTextId::ListMenuRemoveColour);
    const std::string green = GetString(TTextId::ColorGreen);
    EXPECT_EQ(menu->Button(22)->Caption(), Format(add, {GetString(TTextId::ColorRed)}));
    EXPECT_EQ(menu->Button(23)->Caption(), Format(add, {green}));
    EXPECT_EQ(menu->Button(27)->Caption(), Format(remove, {green}));
    // Colour list 3 (yellow) has a name of its own: it is used unchanged, in the last place.
    EXPECT_EQ(menu->Button(25)->Caption(), Format(add, {"Sunset"}));
    EXPECT_EQ(menu->Button(4)->Caption(),
              Format(GetString(TTextId::ListMenuCopyToDevice), {GetProductName()}));
    EXPECT_EQ(menu->Button(0)->Caption(), GetString(TTextId::ListMenuOpen));
    EXPECT_FALSE(menu->Button(0)->Caption().empty());
}

TEST_F(MusicListViewPopupMenuTest, TheMenuOpensFivePixelsInsideThePane) {
    const int32_t h = 3 * 25;
    const struct {
        int32_t CursorX, CursorY;  // in the pane
        int32_t Left, Top;
    } cases[] = {
        {3, 3, 5, 5},
        {100, 100, 95, 95},
        {ListWidth - 3, ListHeight - 3, ListWidth - 200 - 5, ListHeight - h - 5},
    };
    for (const auto& c : cases) {
        m_List->SetPopupItem(nullptr);
        m_List->SetPopupItem(FindRow(*m_List, "a1"));
        DefaultMenu()->SetEntries({0, 8, 9});
        m_Backend.SetCursorPos(POINT{PaneLeft + c.CursorX, PaneTop + c.CursorY});
        DefaultMenu()->Show();
        EXPECT_EQ(DefaultMenu()->Left(), c.Left) << c.CursorX;
        EXPECT_EQ(DefaultMenu()->Top(), c.Top) << c.CursorX;
        EXPECT_EQ(DefaultMenu()->GetParent(), m_Pane.get());
        EXPECT_EQ(DefaultMenu()->Opacity, -1);
        m_List->ClosePopupMenu();
        EXPECT_EQ(m_List->PopupMenu(), nullptr);
    }
}

TEST_F(MusicListViewPopupMenuTest, AnOutsideClickClosesWithMinusOneAndDoesNothingElse) {
    TMusicListViewItem* row = FindRow(*m_List, "a3");
    Move(At(row));
    ClickRow(row, 0, 1);  // right button
    ASSERT_NE(DefaultMenu(), nullptr);
    EXPECT_EQ(m_List->PopupItem(), row);
    EXPECT_EQ(m_Log.Shown, 1);
    DefaultMenu()->SetEntries({0, 8, 9});
    m_Recorder.Clicks.clear();
    FindRow(*m_List, "a4")->SetMarked(true);
    // Press and release on another row, outside the menu: both post a close,
    // queued once.
    const TPoint away{PaneLeft + ListWidth - 20, PaneTop + ListHeight - 10};
    m_Backend.MouseDown(Window(), 0, away.X, away.Y);
    m_Backend.MouseUp(Window(), 0, away.X, away.Y);
    PumpMessages();
    EXPECT_EQ(m_Log.Closed, std::vector<int32_t>{-1});
    EXPECT_EQ(m_Log.ClosedItems, std::vector<TMusicListViewItem*>{row});
    EXPECT_EQ(m_List->PopupMenu(), nullptr);
    EXPECT_EQ(m_List->PopupItem(), nullptr);
    EXPECT_TRUE(m_Recorder.Clicks.empty());
    EXPECT_EQ(Marks(), "a4");
    // Without a menu a close reports nothing.
    m_List->ClosePopupMenu();
    EXPECT_EQ(m_Log.Closed.size(), 1u);
    EXPECT_EQ(m_Pane->Buffered(), false);
}

TEST_F(MusicListViewPopupMenuTest, AnEntryClickReportsItsIndexAfterTheHandler) {
    TMusicListViewItem* row = FindRow(*m_List, "a2");
    ClickRow(row, 0, 1);
    TMusicListViewRightClickDefaultMenu* menu = DefaultMenu();
    ASSERT_NE(menu, nullptr);
    menu->SetEntries({0, 8, 9});
    const TPoint entry = EntryPoint(menu->Button(8));
    Move(entry);
    m_Backend.MouseDown(Window(), 0, entry.X, entry.Y);
    m_Backend.MouseUp(Window(), 0, entry.X, entry.Y);
    // The click handler only posts the close; the menu goes after it (ASan).
    PumpMessages();
    EXPECT_EQ(m_Log.Closed, std::vector<int32_t>{8});
    EXPECT_EQ(m_List->PopupMenu(), nullptr);
    // A new menu cancels a close still queued for the old one.
    m_List->SetPopupItem(row);
    m_List->PostClosePopupMenu();
    m_List->SetPopupItem(FindRow(*m_List, "a3"));
    PumpMessages();
    EXPECT_NE(m_List->PopupMenu(), nullptr);
    EXPECT_EQ(m_Log.Closed.size(), 1u);
}

TEST_F(MusicListViewPopupMenuTest, TheDragInMenuLeavesOutOneCandidateByProduct) {
    const struct {
        const char* Product;
        TTextId First;
    } cases[] = {
        {"KivSound 5", TTextId::DropMenuCopyHere},
        {"KivMaster 5", TTextId::DropMenuAddHere},
        {"KivMedia 1", TTextId::DropMenuAddHere},
    };
    for (const auto& c : cases) {
        UpdateProductNameString(c.Product);
        m_Log.Closed.clear();
        m_Backend.SetCursorPos(POINT{100, 100});
        m_List->ShowDragInMenu();
        auto* menu = dynamic_cast<TMusicListViewDragInPopupMenu*>(m_List->PopupMenu());
        ASSERT_NE(menu, nullptr) << c.Product;
        ASSERT_EQ(menu->EntryList().size(), 3u) << c.Product;
        EXPECT_EQ(menu->EntryList()[0]->Caption(), GetString(c.First)) << c.Product;
        EXPECT_EQ(menu->EntryList()[1]->Caption(),
                  Format(GetString(TTextId::ListMenuCopyToDevice), {GetProductName()}))
            << c.Product;
        EXPECT_EQ(menu->EntryList()[2]->Caption(), GetString(TTextId::DropMenuCancel)) << c.Product;
        EXPECT_EQ(menu->Height(), 75);
        const TPoint last = EntryPoint(menu->EntryList()[2]);
        Move(last);
        m_Backend.MouseDown(Window(), 0, last.X, last.Y);
        m_Backend.MouseUp(Window(), 0, last.X, last.Y);
        PumpMessages();
        EXPECT_EQ(m_Log.Closed, std::vector<int32_t>{2}) << c.Product;
    }
}

// Each frame of the fades as the suite's clock steps through them: the level
// grows with the elapsed time (10 ms apart) and the pane shows the menu
// blended at that level over what lies below it.
TEST_F(MusicListViewPopupMenuTest, TheMenuFadesInAndOutFrameByFrameOnTheClock) {
    m_List->SetPopupItem(FindRow(*m_List, "a1"));
    TMusicListViewRightClickDefaultMenu* menu = DefaultMenu();
    menu->SetEntries({0, 8, 9});
    const int32_t d = menu->FadeDuration;
    ASSERT_EQ(d, 300);
    // A point of the menu's own background (between the spacers and the
    // first entry), in the pane, which composes the menu while it is shown.
    m_Backend.SetCursorPos(POINT{PaneLeft + 100, PaneTop + 100});
    const TPoint at{95 + 2, 95 + 1};
    auto shown = [&] {
        m_Pane->UpdateBuffer();
        return m_Pane->GetPixel(at.X, at.Y) & 0xFFFFFF;
    };
    m_Pane->SetBuffered(true);
    const uint32_t below = shown();
    struct TFrame {
        int32_t Opacity;
        uint32_t Shown;
    };
    std::vector<TFrame> frames;
    const int token = m_Clock->AddListener([&](uint64_t) {
        frames.push_back(TFrame{menu->Opacity, shown()});
    });
    menu->Show();
    menu->UpdateBuffer();
    const uint32_t own = menu->GetPixel(2, 1) & 0xFFFFFF;
    ASSERT_NE(own, below);
    std::vector<TFrame> fadeIn, fadeOut;
    for (int32_t e = 0; e < d; e += 10) {
        const int32_t in = e * 255 / d, out = (d - e) * 255 / d;
        fadeIn.push_back(TFrame{in, ToolkitBlend(below, own, uint8_t(in))});
        fadeOut.push_back(TFrame{out, ToolkitBlend(below, own, uint8_t(out))});
    }
    EXPECT_EQ(frames.size(), fadeIn.size());
    for (size_t i = 0; i < frames.size() && i < fadeIn.size(); ++i) {
        EXPECT_EQ(frames[i].Opacity, fadeIn[i].Opacity) << "frame " << i;
        EXPECT_EQ(frames[i].Shown, fadeIn[i].Shown) << "frame " << i;
    }
    EXPECT_EQ(menu->Opacity, -1);
    EXPECT_EQ(shown(), own);
    frames.clear();
    menu->Close();
    m_Clock->RemoveListener(token);
    EXPECT_EQ(frames.size(), fadeOut.size());
    for (size_t i = 0; i < frames.size() && i < fadeOut.size(); ++i) {
        EXPECT_EQ(frames[i].Opacity, fadeOut[i].Opacity) << "frame " << i;
        EXPECT_EQ(frames[i].Shown, fadeOut[i].Shown) << "frame " << i;
    }
    EXPECT_EQ(menu->Opacity, 0);
    m_Pane->SetBuffered(true);
    EXPECT_EQ(shown(), below);
}

TEST_F(MusicListViewPopupMenuTest, FreePopupMenuReportsNothing) {
    m_List->SetPopupItem(FindRow(*m_List, "a1"));
    m_List->PostClosePopupMenu();
    m_List->FreePopupMenu();
    PumpMessages();
    EXPECT_TRUE(m_Log.Closed.empty());
    EXPECT_EQ(m_List->PopupItem(), nullptr);
}

}  // namespace
