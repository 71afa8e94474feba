// Both panes with the menu overlay over pane A, in the PC and the TV look, on
// the X11 backend under a private Xvfb: the main image as the server shows it
// equals what the form composed, the rows show, and the overlay covers pane A
// and nothing else. The pictures are kept in the build tree
// (bin/BrowserModesPC.bmp, bin/BrowserModesTV.bmp) for a person to look at.
//
// The form's window layout belongs to the program (LayoutForm is empty in the
// base form; without it the main image stays hidden and the pane panel 0 px
// wide, so a capture is one plain colour), so the test program gives the main
// image, its root and the two panes their places, as a program's layout would.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "Browser/Form/MusicViewPanel.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "Graphics/MenuOverlay.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/PlayerClass.h"
#include "ModesTestForm.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Screenshot.h"

namespace W = Platform::Windowing;

namespace {

constexpr int32_t FormWidth = 800, FormHeight = 600, PaneWidth = FormWidth / 2;

// The test program with the places a program's layout gives: the main image
// shown over the whole form (the form builds it hidden and without a size),
// the panes side by side in it, and the panel that carries them as wide as
// the panes it shows. The form lays itself out whenever its panes change.
class TPlacedModesForm : public TModesTestForm {
public:
    using TModesTestForm::TModesTestForm;
    void LayoutForm() override {
        TModesTestForm::LayoutForm();
        SetBounds(0, 0, FormWidth, FormHeight);
        MainImage()->SetBounds(0, 0, FormWidth, FormHeight);
        MainImage()->SetVisible(true);
        ImageDisplay()->SetBounds(0, 0, FormWidth, FormHeight);
        ListViewA()->SetBounds(0, 0, PaneWidth, FormHeight);
        ListViewB()->SetBounds(PaneWidth, 0, PaneWidth, FormHeight);
        ViewPanel()->AlignChildren();
    }
};

class VirtualMusicFormModesX11Test : public BrowserModesTest {
protected:
    void SetUp() override {
        BrowserModesTest::SetUp();
        if (!m_Server.Available())
            GTEST_SKIP() << m_Server.Why();
        m_X11 = W::CreateX11Backend(m_Server.Display().c_str());
        ASSERT_TRUE(m_X11);
        W::SetBackend(m_X11.get());
    }
    void TearDown() override {
        SetApplicationName("");
        // The form's windows go while their backend is still there.
        BrowserModesTest::TearDown();
        m_X11.reset();
    }

    // The music program's root categories, and three albums in "Albums".
    static TPlayerClassRef Model() {
        return [](TComponent*) -> TPlayerClass* {
            TFakePlayerModel* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            int32_t view = 30;
            for (TTextId id : {TTextId::ViewLists, TTextId::ViewArtists, TTextId::ViewAlbums,
                               TTextId::ViewAToZ, TTextId::ViewFolders})
                model->AddView(view++, GetString(id));
            model->AddGroup(32, 1, "Blue Train");
            model->AddGroup(32, 2, "Kind of Blue");
            model->AddGroup(32, 3, "Moanin'");
            return model;
        };
    }

    // Pane A lists the root categories through the form; pane B the albums.
    // The rows' font is the program's choice: the item set's first.
    void FillPanes() {
        for (TMusicListViewEx* pane : {m_Modes->ListViewA(), m_Modes->ListViewB()})
            pane->List()->SetFont(m_Modes->GraphicsManager()->GetItemFonts()->Font(0));
        ASSERT_TRUE(m_Modes->LoadRootEntries(m_Modes->ListViewA()->List()));
        TMusicListView* list = m_Modes->ListViewB()->List();
        TDbIdList albums;
        ASSERT_TRUE(m_Modes->Player()->GetChildren(TDbId(32, -1, -1), albums));
        list->BeginUpdate();
        for (int32_t i = 0; i < albums.Count(); ++i) {
            TMusicListViewItem* row = list->AddItem();
            row->SetDbId(albums[i]);
            row->SetCaption(albums[i].Name());
            row->SetNumber(i + 1);
        }
        list->EndUpdate();
        list->UpdateScrollBar();
    }

    std::vector<uint32_t> Capture() {
        TKivImage* image = m_Modes->MainImage();
        image->Repaint();
        W::PumpMessages();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(W::X11CaptureWindow(*m_X11, *image->Window(), pixels));
        return pixels;
    }

    // The rectangle of a node in the main image's coordinates.
    static TRect InImage(TKivBitmap* node) {
        const TPoint at = node->PointToControl(TPoint{0, 0});
        return TRect{at.X, at.Y, at.X + node->Width(), at.Y + node->Height()};
    }

    static int DistinctColours(const std::vector<uint32_t>& pixels, const TRect& area) {
        std::set<uint32_t> colours;
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x)
                colours.insert(pixels[size_t(y) * FormWidth + size_t(x)]);
        return static_cast<int>(colours.size());
    }

    // The share, in %, of area a's pixels in picture pa that differ from the
    // pixel at the same place in area b of picture pb (b defaults to a).
    static int ChangedPercent(const std::vector<uint32_t>& pa, const TRect& a,
                              const std::vector<uint32_t>& pb, const TRect& b) {
        int changed = 0;
        for (int32_t y = 0; y < a.Height(); ++y)
            for (int32_t x = 0; x < a.Width(); ++x)
                changed += pa[size_t(a.Top + y) * FormWidth + size_t(a.Left + x)] !=
                                   pb[size_t(b.Top + y) * FormWidth + size_t(b.Left + x)]
                               ? 1
                               : 0;
        return 100 * changed / std::max(1, a.Width() * a.Height());
    }

    void ShootBothPanesWithTheOverlay(bool tv, const char* fileName) {
        SetTVMode(tv);
        SetApplicationName("KivNetMusic.exe");
        BuildModes<TPlacedModesForm>({.Player = Model()});
        m_Modes->MenuOverlayClass = [](TKivObjects* objects) { return new TMenuOverlay(objects); };
        ASSERT_EQ(m_Modes->PresentationMode(), tv ? 1 : 0);
        m_Modes->SetDisplayMode(3);
        ASSERT_TRUE(m_Modes->ListViewA()->IsShown() && m_Modes->ListViewB()->IsShown());
        FillPanes();
        TKivImage* image = m_Modes->MainImage();
        ASSERT_TRUE(W::X11WaitMapped(*m_X11, *image->Window(), KivTestSupport::OutcomeBoundMs));

        const std::vector<uint32_t> without = Capture();
        ASSERT_EQ(without.size(), size_t(FormWidth) * FormHeight);
        const TRect listA = InImage(m_Modes->ListViewA()->List());
        const TRect listB = InImage(m_Modes->ListViewB()->List());
        ASSERT_GT(listA.Bottom - listA.Top, 0);
        // Rows with captions show in both lists, not a plain fill.
        EXPECT_GE(DistinctColours(without, listA), 8);
        EXPECT_GE(DistinctColours(without, listB), 8);
        // Pane B's first row is drawn: it differs from the empty band below
        // its last row.
        TMusicListViewItem* first = m_Modes->ListViewB()->List()->GetItem(0);
        ASSERT_NE(first, nullptr);
        const TRect row = InImage(first);
        const TRect below{row.Left, row.Top + 4 * row.Height(), row.Right, row.Top + 5 * row.Height()};
        ASSERT_LE(below.Bottom, listB.Bottom);
        EXPECT_GE(DistinctColours(without, row), 4);
        EXPECT_GE(ChangedPercent(without, row, without, below), 5);

        m_Modes->ShowMenuOverlay(true);
        ASSERT_NE(m_Modes->MenuOverlay(), nullptr);
        const KivTestSupport::TX11Screenshot shot =
            KivTestSupport::TakeX11Screenshot(*m_X11, *image->Window(), FormWidth, FormHeight, fileName);
        ASSERT_TRUE(shot.Captured);
        EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(shot.Saved);
        // The overlay lies over list A and hides most of it; pane B is as it was.
        EXPECT_EQ(InImage(m_Modes->MenuOverlay()), listA);
        EXPECT_GE(ChangedPercent(without, listA, shot.Pixels, listA), 50);
        EXPECT_EQ(ChangedPercent(without, listB, shot.Pixels, listB), 0);

        m_Modes->ShowMenuOverlay(false);
        EXPECT_EQ(m_Modes->MenuOverlay(), nullptr);
    }

    // The parts of both panes that take the darkness.
    std::vector<TKivDarkenBitmap*> DimmedParts() const {
        std::vector<TKivDarkenBitmap*> parts;
        for (TMusicListViewEx* pane : {m_Modes->ListViewA(), m_Modes->ListViewB()})
            parts.insert(parts.end(), {pane->Header(), pane->List(), pane->Footer()});
        return parts;
    }

    TXvfbServer m_Server;
    std::unique_ptr<W::TBackend> m_X11;
};

TEST_F(VirtualMusicFormModesX11Test, BothPanesAndTheMenuOverlayInThePCLook) {
    ShootBothPanesWithTheOverlay(false, "BrowserModesPC.bmp");
}

TEST_F(VirtualMusicFormModesX11Test, BothPanesAndTheMenuOverlayInTheTVLook) {
    ShootBothPanesWithTheOverlay(true, "BrowserModesTV.bmp");
}

// The darkness over both panes as the server shows it: every pixel of the
// panes' parts is the undimmed one keeping (255 - level)/255 of each channel,
// and the window is the same whether the parts dim their copies (a fade's
// one pass per frame) or compose their buffers dimmed.
TEST_F(VirtualMusicFormModesX11Test, DarknessDimsThePanesPartsAsComposedDimmed) {
    SetTVMode(true);
    SetApplicationName("KivNetMusic.exe");
    BuildModes<TPlacedModesForm>({.Player = Model()});
    m_Modes->SetDisplayMode(3);
    FillPanes();
    ASSERT_TRUE(W::X11WaitMapped(*m_X11, *m_Modes->MainImage()->Window(), KivTestSupport::OutcomeBoundMs));
    const std::vector<TKivDarkenBitmap*> parts = DimmedParts();
    for (TKivDarkenBitmap* part : parts) ASSERT_TRUE(part && part->DarkensOnCopy());

    const std::vector<uint32_t> plain = Capture();
    for (uint8_t level : {128, 37}) {
        m_Modes->SetDarknessLevel(level);
        const std::vector<uint32_t> dimmed = Capture();
        ASSERT_EQ(dimmed.size(), plain.size());
        const uint32_t keep = 255u - level;
        auto kept = [&](uint32_t c) {
            uint32_t out = 0;
            for (int shift : {0, 8, 16}) out |= ((((c >> shift) & 0xFF) * keep + 128) * 257 >> 16) << shift;
            return out;
        };
        int wrong = 0;
        for (TKivDarkenBitmap* part : parts) {
            const TRect r = InImage(part);
            ASSERT_GT(r.Width() * r.Height(), 0);
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                for (int32_t x = r.Left; x < r.Right; ++x) {
                    const size_t i = size_t(y) * FormWidth + size_t(x);
                    wrong += (dimmed[i] & 0xFFFFFF) != kept(plain[i] & 0xFFFFFF) ? 1 : 0;
                }
        }
        EXPECT_EQ(wrong, 0) << "pixels of the parts not dimmed to level " << int(level);
        for (TKivDarkenBitmap* part : parts) part->SetDarkenOnCopy(false);
        const std::vector<uint32_t> composed = Capture();
        for (TKivDarkenBitmap* part : parts) part->SetDarkenOnCopy(true);
        int differences = 0;
        for (size_t i = 0; i < plain.size(); ++i) differences += composed[i] != dimmed[i] ? 1 : 0;
        EXPECT_EQ(differences, 0) << "dimming the buffers shows otherwise at level " << int(level);
    }
}

}  // namespace
