// A row renamed where it stands, in an X11 window under a private Xvfb with
// the generated PC artwork: the editor with its caret over the row as the
// server shows it, equal to what the window composed. The picture is kept in
// the build tree (bin/ListRenameX11.bmp) for a person to look at.

#include <memory>
#include <string>

#include "../../Platform/Windowing/XvfbServer.h"
#include "Browser/ListView/DisplayListViewEdit.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/Windowing/X11Backend.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

using namespace ListViewTest;

class MusicListViewRenameX11Test : public KivTest {
protected:
    void TearDown() override {
        InitializeApplicationGlobal({});
        KivTest::TearDown();
    }
};

TEST_F(MusicListViewRenameX11Test, EditorWithItsCaretOverARow) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        InitializeApplicationGlobal({});
        TOwned<TGraphicsManager> manager(TGraphicsManager::Create(nullptr));
        constexpr int32_t Width = 400, Height = 300;
        TOwned<TKivBitmap> root(new TKivBitmap());
        root->SetBounds(0, 0, Width, Height);
        TOwned<TMusicListView> list(new TMusicListView());
        list->SetBitmaps(manager->GetIcons().get());
        list->SetFont(manager->GetItemFonts()->Font(0));
        list->SetBounds(0, 0, Width, Height);
        list->SetParent(root.get());
        list->BeginUpdate();
        for (int i = 0; i < 6; ++i) {
            TMusicListViewItem* row = list->AddItem();
            row->SetCaption("Playlist " + std::to_string(i + 1));
            row->SetNumber(i + 1);
        }
        list->EndUpdate();
        list->Panel()->SetTop(-list->Header()->Height());
        list->UpdateScrollBar();

        auto* image = new TKivImage();
        image->SetBounds(0, 0, Width, Height);
        image->SetBitmap(root.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        // The window holds the keyboard focus before the editor takes it, so
        // no late focus event of the server ends the rename.
        image->SetFocus();
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        ASSERT_TRUE(image->Window()->HasFocus());

        list->SetRenameItem(list->GetItem(1));
        TDisplayListViewEdit* editor = list->RenameEditor();
        ASSERT_NE(editor, nullptr);
        editor->TypeText(" for summer");
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        PumpMessages();
        ASSERT_EQ(list->RenameItem(), list->GetItem(1)) << "the rename is still on";
        image->Repaint();

        const KivTestSupport::TX11Screenshot shot =
            KivTestSupport::TakeX11Screenshot(*backend, *image->Window(), Width, Height, "ListRenameX11.bmp");
        ASSERT_TRUE(shot.Captured);
        EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(shot.Saved);
        // The editor's box in the rename colour near its right end, and the
        // caret in the text colour after the text.
        const TPoint at = editor->PointToControl(TPoint{0, 0});
        EXPECT_EQ(shot.At(at.X + editor->Width() - 3, at.Y, Width), TMusicListView::RenameBackgroundColour());
        const int32_t caretX = at.X + editor->CharacterX(editor->CaretPos());
        const int32_t caretY = at.Y + editor->CharacterY(editor->CaretPos()) + 2;
        EXPECT_EQ(shot.At(caretX, caretY, Width), TMusicListView::RenameTextColour());
        // The row under the editor no longer shows its own caption.
        EXPECT_EQ(list->GetItem(1)->GetCaption(), "");

        list->EndRename();
        image->SetBitmap(nullptr);
        list.reset();
        root.reset();
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
