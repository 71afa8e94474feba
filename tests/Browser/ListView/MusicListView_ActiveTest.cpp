// The focused look of a hosted list (header and filler background, the rows'
// list-active bit) and the number picture giving way while a list drag ghost
// is the window's drag source; on the headless window system.

#include <string>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewDrag.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/Windowing/Headless.h"

namespace {

using namespace ListViewTest;
using namespace Platform::Windowing;

// The header and filler backgrounds of the two looks in both presentations.
constexpr uint32_t InactiveBackground = 0x464646, ActiveBackground = 0x000000;

class MusicListViewActiveTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetTVMode(false);
        SetBackend(&m_Backend);
        m_List = MakeList(m_Skin.Bitmaps(), 300, 260, 5);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 300, 260);
        m_Image->SetBitmap(m_List.get());
        m_Image->SetVisible(true);
        PumpMessages();
    }
    void TearDown() override {
        m_Image->SetDragSource(nullptr, 0, 0);
        m_Image->SetBitmap(nullptr);
        m_List.reset();
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    // The composed list pixels of the header (panel scrolled to the top) and
    // of the filler (panel scrolled to the end).
    uint32_t HeaderPixel() {
        m_List->Panel()->SetTop(0);
        m_List->UpdateBuffer();
        return m_List->GetPixel(10, 10) & 0xFFFFFF;
    }
    uint32_t FillerPixel() {
        m_List->Panel()->SetTop(m_List->Height() - m_List->Panel()->Height());
        m_List->UpdateBuffer();
        return m_List->GetPixel(10, m_List->Height() - 10) & 0xFFFFFF;
    }
    void ExpectLook(bool active, const std::string& label) {
        const uint32_t background = active ? ActiveBackground : InactiveBackground;
        EXPECT_EQ(m_List->Active(), active) << label;
        EXPECT_EQ(m_List->Header()->Color() & 0xFFFFFF, background) << label;
        EXPECT_EQ(m_List->Filler()->Color() & 0xFFFFFF, background) << label;
        EXPECT_EQ(HeaderPixel(), background) << label;
        EXPECT_EQ(FillerPixel(), background) << label;
        EXPECT_EQ(m_List->Header()->HeaderItem()->IsListActive(), active) << label;
        for (int32_t i = 0; i < m_List->GetCount(); ++i)
            EXPECT_EQ(m_List->GetItem(i)->IsListActive(), active) << label << " row " << i;
    }
    THeadlessBackend m_Backend;
    TSyntheticSkin m_Skin{47};
    TOwned<TMusicListView> m_List;
    TKivImage* m_Image = nullptr;
};

TEST_F(MusicListViewActiveTest, HeaderFillerAndRowsFollowTheFocus) {
    ExpectLook(false, "after construction");
    m_List->SetFocus();
    ExpectLook(true, "focused");
    // A row added while focused starts in the active look.
    EXPECT_TRUE(m_List->AddItem()->IsListActive());
    m_Image->SetFocusedNode(nullptr);
    ExpectLook(false, "focus gone");
    m_List->SetActive(true);
    ExpectLook(true, "set active");
    m_List->SetActive(false);
    ExpectLook(false, "set inactive");
}

TEST_F(MusicListViewActiveTest, TheNumberPictureGivesWayOnlyToAListDragGhost) {
    TOwned<TKivBitmap> otherSource(new TKivBitmap());
    TMusicListViewItem* row = m_List->GetItem(0);
    // A row not yet placed in the tree asks its list's window.
    TOwned<TMusicListViewItem> loose(m_List->CreateItem());
    enum class ESource { None, Ghost, Other };
    const struct {
        ESource Source;
        bool Gaps, Flag, Expected;
    } cases[] = {
        {ESource::None, true, true, true},   {ESource::Ghost, true, true, false},
        {ESource::Ghost, false, true, true}, {ESource::Other, true, true, true},
        {ESource::None, true, false, false}, {ESource::Ghost, false, false, false},
    };
    for (const auto& c : cases) {
        const std::string label = "source " + std::to_string(int(c.Source)) + " gaps " +
                                  std::to_string(c.Gaps) + " flag " + std::to_string(c.Flag);
        // A ghost frees itself when the drag ends: a new one for every case.
        TKivBitmap* source = c.Source == ESource::Ghost   ? new TMusicListViewDrag()
                             : c.Source == ESource::Other ? otherSource.get()
                                                          : nullptr;
        m_Image->SetDragSource(source, 0, 0);
        m_List->InsertGapsEnabled = c.Gaps;
        row->SetHasPicture(c.Flag);
        loose->SetHasPicture(c.Flag);
        EXPECT_EQ(row->HasPicture(), c.Expected) << label;
        EXPECT_EQ(loose->HasPicture(), c.Expected) << label;
        // The number picture is drawn exactly when no picture takes its place.
        row->UpdateStateImage();
        TKivBitmap* buffer = m_List->RowBuffer();
        row->Paint(buffer);
        const uint32_t number = m_Skin.Bitmaps()->Find("TRK-2X1")->GetPixel(1, 1);
        EXPECT_EQ(buffer->GetPixel(SkinFlapWidth + 5, 5) == number, !c.Expected) << label;
    }
    // The window lets go of the source before the test frees it.
    m_Image->SetDragSource(nullptr, 0, 0);
}

}  // namespace
