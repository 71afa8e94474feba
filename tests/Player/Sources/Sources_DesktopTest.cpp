// The palette's drag and drop on the palette page's geometry, the pointer
// clip it holds meanwhile, and the other programs' windows the source list
// closes.

#include <gtest/gtest.h>

#include "Platform/Windowing/Headless.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "SourcesFixture.h"

namespace {

using Platform::Windowing::THeadlessBackend;

constexpr int32_t ContentLeft = 10;
constexpr int32_t FirstTop = 100;
constexpr int32_t ItemHeight = 13;
constexpr int32_t Gap = 3;
constexpr int32_t Pitch = ItemHeight + Gap;

// Page 4 as the panel stacks it: the eight slot items, the free sources'
// items, then the filler.
TPaletteGeometry PageFour(TSources& sources, const std::vector<uint8_t>& freeCodes) {
    TPaletteGeometry geometry;
    geometry.ContentLeft = ContentLeft;
    geometry.Gap = Gap;
    int32_t top = FirstTop;
    for (TSource* slot : sources.GetSlots()) {
        geometry.Entries.push_back({slot, top, 68, ItemHeight});
        top += Pitch;
    }
    for (uint8_t code : freeCodes) {
        geometry.Entries.push_back({sources.FindByCode(code), top, 68, ItemHeight});
        top += Pitch;
    }
    geometry.Entries.push_back({nullptr, top, 68, 40});
    return geometry;
}

int32_t ItemY(int index, int32_t offset = 5) {
    return FirstTop + index * Pitch + offset;
}

}  // namespace

class SourcesDesktopTest : public SourcesTest {
protected:
    void SetUp() override {
        SourcesTest::SetUp();
        Platform::Windowing::SetBackend(&m_Backend);
    }
    void TearDown() override {
        SourcesTest::TearDown();
        Platform::Windowing::SetBackend(nullptr);
    }
    THeadlessBackend m_Backend;
};

// Where a dragged source lands: slots 1 to 8 hold 2 (alternate 3), 17, -,
// 19, -, -, -, 8; 5, 16 and 20 are free (palette items 8 to 10), the filler
// follows.
TEST_F(SourcesDesktopTest, DropPlacesTheSourceByTheRules) {
    StartSystem(1);
    const std::vector<uint8_t> stored = {2, 17, 0, 19, 0, 0, 0, 8, 3, 0, 0, 0, 0, 0, 0, 0};
    Store("SourceConfigKivLinkPC", stored);
    MakeSources();
    const std::vector<int> start = {2, 17, 0, 19, 0, 0, 0, 8, 3, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(Arrangement(), start);
    struct TCase {
        const char* Name;
        uint8_t Dragged;
        int32_t X, Y;
        std::vector<int> Arrangement;
    };
    const int32_t filler = ItemY(11);
    const int32_t x = ContentLeft + 20;
    const TCase cases[] = {
        {"placed on the filler: out", 17, x, filler, {2, 0, 0, 19, 0, 0, 0, 8, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"placed with a partner on the filler",
         2,
         x,
         filler,
         {3, 17, 0, 19, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"placed on a free item: out", 17, x, ItemY(8), {2, 0, 0, 19, 0, 0, 0, 8, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"placed on a slot with a partner", 17, x, ItemY(0), start},
        {"placed on itself", 17, x, ItemY(1), start},
        {"partner on its own slot", 3, x, ItemY(0), start},
        {"placed on an empty slot", 17, x, ItemY(2), {2, 0, 17, 19, 0, 0, 0, 8, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"placed on a slot: the old one becomes the alternate",
         17,
         x,
         ItemY(3),
         {2, 0, 0, 17, 0, 0, 0, 8, 3, 0, 0, 19, 0, 0, 0, 0}},
        {"free on a free item", 20, x, ItemY(9), start},
        {"free on a slot with a partner", 20, x, ItemY(0), start},
        {"free on the filler", 20, x, filler, start},
        {"free on a slot", 20, x, ItemY(1), {2, 20, 0, 19, 0, 0, 0, 8, 3, 17, 0, 0, 0, 0, 0, 0}},
        {"in the gap above a slot", 20, x, ItemY(3, -1), {2, 17, 0, 20, 0, 0, 0, 8, 3, 0, 0, 19, 0, 0, 0, 0}},
        {"in the gap below a slot",
         20,
         x,
         ItemY(1, ItemHeight + 1),
         {2, 20, 0, 19, 0, 0, 0, 8, 3, 17, 0, 0, 0, 0, 0, 0}},
        {"on the left edge", 20, ContentLeft, ItemY(1), start},
        {"past the right edge", 20, ContentLeft + 68, ItemY(1), start},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Sources->LoadConfig();
        m_Panel.Geometry = PageFour(*m_Sources, {5, 16, 20});
        TSource* dragged = m_Sources->FindByCode(c.Dragged);
        dragged->GetPaletteItem()->OnPress(dragged->GetPaletteItem(), mbLeft, 0, 0, 0);
        ASSERT_TRUE(m_Sources->GetDragging());
        m_Sources->Drop(c.X, c.Y);
        EXPECT_FALSE(m_Sources->GetDragging());
        EXPECT_EQ(Arrangement(), c.Arrangement);
        EXPECT_EQ(m_Panel.Calls.back(), "RebuildPalette");
        EXPECT_FALSE(dragged->GetPaletteItem()->GetActive());
        EXPECT_EQ(dragged->GetPaletteItem()->GetFree(), m_Sources->IsFree(dragged));
    }
}

// While a palette item is dragged the pointer stays inside the panel's clip;
// the drop gives back the clip that was in force. The drag image has no
// arrows; the item keeps them.
TEST_F(SourcesDesktopTest, TheDragClipsThePointer) {
    StartSystem(1);
    Store("SourceConfigKivLinkPC", {2, 17, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0});
    MakeSources();
    m_Panel.Geometry = PageFour(*m_Sources, {});
    Platform::Gdi::RECT before{0, 0, 50, 50};
    m_Backend.ClipCursor(&before);
    TPaletteAsset* item = m_Sources->FindByCode(2)->GetPaletteItem();
    ASSERT_TRUE(item->GetArrows());
    item->OnPress(item, mbLeft, 0, 0, 0);
    Platform::Gdi::RECT clip{};
    ASSERT_TRUE(m_Backend.GetClipCursor(clip));
    EXPECT_EQ(clip.left, m_Panel.Clip.left);
    EXPECT_EQ(clip.bottom, m_Panel.Clip.bottom);
    EXPECT_EQ(m_Panel.DragArrows, std::vector<bool>{false});
    EXPECT_TRUE(item->GetArrows());
    m_Sources->Drop(ContentLeft + 20, ItemY(0));
    ASSERT_TRUE(m_Backend.GetClipCursor(clip));
    EXPECT_EQ(clip.right, 50);

    m_Backend.ClipCursor(nullptr);
    item->OnPress(item, mbLeft, 0, 0, 0);
    m_Sources->Drop(0, 0);
    EXPECT_FALSE(m_Backend.GetClipCursor(clip));
}

// At the end the main window of the previous PC program is asked to close;
// while PHOTO is active the foreign dialog named by the settings is closed,
// and none without them.
TEST_F(SourcesDesktopTest, ClosesOtherProgramsWindows) {
    StartSystem(0);
    MakeSources();
    auto photoForm = m_Backend.AddForeignWindow({"TPhotoForm", "KivPhoto"});
    auto musicForm = m_Backend.AddForeignWindow({"TMusicForm", "Music"});
    auto dialog = m_Backend.AddForeignWindow({"TDialogClass", "Disc details"});
    TIpcSystem photo(nullptr);
    photo.GetClient()->SetClientName("VaZozur");
    photo.GetClient()->SetClientTypes("Source;PcSource");
    photo.SetIpc(m_Ipc.get());
    ASSERT_TRUE(Pump([&] { return m_Sources->GetActiveSource() != nullptr; }));
    m_Sources->Refresh(nullptr);
    EXPECT_TRUE(m_Backend.PostedToForeign().empty());
    ASSERT_TRUE(WritePlayerString("ForeignDialogClass", "TDialogClass"));
    ASSERT_TRUE(WritePlayerString("ForeignDialogTitle", "Disc details"));
    m_Sources->Refresh(nullptr);
    ASSERT_EQ(m_Backend.PostedToForeign().size(), 1u);
    EXPECT_EQ(m_Backend.PostedToForeign()[0].Window, dialog);
    EXPECT_EQ(m_Backend.PostedToForeign()[0].Msg, 0x0112u);

    m_Sources->FocusChanged(nullptr);  // PHOTO becomes the previous source
    m_Sources.reset();
    ASSERT_EQ(m_Backend.PostedToForeign().size(), 2u);
    EXPECT_EQ(m_Backend.PostedToForeign()[1].Window, photoForm);
    EXPECT_EQ(m_Backend.PostedToForeign()[1].Msg, Platform::Windowing::WM_CLOSE);
    (void)musicForm;
    photo.SetIpc(nullptr);
}
