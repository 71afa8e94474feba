// The photo view's chrome: the footer's hint buttons per mode and panel width
// (which stay, where they stand), the header's window button and captions.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KivMediaCommunication/StringConstants.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/View/PhotoViewChrome.h"

namespace {

template <class T>
struct TFree {
    void operator()(T* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree<T>>;

using TPlaced = std::vector<std::pair<const TKivButton*, int32_t>>;  // button, left

class PhotoViewChromeTest : public KivTest {
protected:
    // The attached buttons in child order with their left edges.
    TPlaced Attached(const TPhotoViewButtonPanel& panel) {
        TPlaced placed;
        for (int32_t i = 0; i < panel.ChildCount(); ++i) {
            const TKivBitmap* child = panel.Children(i);
            placed.emplace_back(dynamic_cast<const TKivButton*>(child), child->Left());
        }
        return placed;
    }
};

TEST_F(PhotoViewChromeTest, ButtonPanelSpreadsTheModesButtonsFromTheRight) {
    TOwned<TPhotoViewButtonPanel> panel(new TPhotoViewButtonPanel());
    panel->SetBounds(0, 0, 800, 40);
    const TPhotoViewButtonPanel& p = *panel;
    // Mode 0: widths 55, 73, 64, 90; 20 + 282 = 302; (800 - 302) / 3 = 166.
    EXPECT_EQ(Attached(p), (TPlaced{{p.UpDownButton(), 735},
                                    {p.LeftRightButton(), 496},
                                    {p.MinusPlusButton(), 266},
                                    {p.FirstDotButton(), 10}}));
    EXPECT_EQ(p.UpDownButton()->Top(), 10);
    // Mode 1: widths 55, 30, 45, 64; 20 + 194 = 214; 586 / 3 = 195.
    panel->SetMode(1);
    EXPECT_EQ(Attached(p), (TPlaced{{p.UpDownButton(), 735},
                                    {p.ForwardButton(), 510},
                                    {p.SquareButton(), 270},
                                    {p.MinusPlusButton(), 11}}));
    panel->SetMode(2);
    EXPECT_TRUE(Attached(p).empty());
}

TEST_F(PhotoViewChromeTest, NarrowPanelDropsButtonsFromTheLeftAndKeepsTheRightmost) {
    TOwned<TPhotoViewButtonPanel> panel(new TPhotoViewButtonPanel());
    const TPhotoViewButtonPanel& p = *panel;
    struct TCase {
        int32_t Width;
        size_t Kept;
        int32_t SecondLeft;  // -1 when only one button stays
    };
    // The second button's left edge: width - 10 - 55 - spacing - 73. At 362
    // all four fit with gaps of 20; 361 drops the leftmost (20 + 202 = 212,
    // gaps of 74); 168 is the narrowest for two (20 + 128 + one gap of 20).
    const TCase cases[] = {{362, 4, 362 - 138 - 20},
                           {361, 3, 361 - 138 - 74},
                           {200, 2, 200 - 138 - 52},
                           {168, 2, 168 - 138 - 20},
                           {167, 1, -1},
                           {0, 1, -1}};
    for (const auto& c : cases) {
        panel->SetBounds(0, 0, c.Width, 40);  // a resize lays the mode out again
        const TPlaced placed = Attached(p);
        ASSERT_EQ(placed.size(), c.Kept) << c.Width;
        EXPECT_EQ(placed[0].first, p.UpDownButton());
        EXPECT_EQ(p.UpDownButton()->MarginRight(), 10) << c.Width;
        if (c.SecondLeft >= 0) {
            EXPECT_EQ(placed[1].second, c.SecondLeft) << c.Width;
        }
    }
}

TEST_F(PhotoViewChromeTest, HintsCarryTheirCaptionsAndImages) {
    TOwned<TPhotoViewButtonPanel> panel(new TPhotoViewButtonPanel());
    EXPECT_EQ(panel->UpDownButton()->Caption(), GetString(TTextId::PhotoViewRotate));
    EXPECT_EQ(panel->UpDownButton()->FirstBitmapName(), "ARROWUP");
    EXPECT_EQ(panel->UpDownButton()->BitmapName(), "ARROWDOWN");
    EXPECT_EQ(panel->MinusPlusButton()->FirstBitmapName(), "MINUS");
    EXPECT_EQ(panel->SquareButton()->BitmapName(), "SQUARE");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(panel->LeftRightButton()->GetFirstStateBitmap(i)->PaddingTop(), 3);
        EXPECT_EQ(panel->LeftRightButton()->GetSecondStateBitmap(i)->PaddingTop(), 3);
        EXPECT_EQ(panel->FirstDotButton()->GetStateBitmap(i)->MarginTop(), 5);
    }
}

TEST_F(PhotoViewChromeTest, HeaderWindowButtonFollowsEmbedded) {
    TOwned<TPhotoViewHeader> header(new TPhotoViewHeader());
    EXPECT_TRUE(header->Embedded());
    EXPECT_EQ(header->WindowButton()->BitmapName(), "Minimize");
    header->SetEmbedded(false);
    EXPECT_EQ(header->WindowButton()->BitmapName(), "Maximize");
    EXPECT_EQ(header->CloseButton()->BitmapName(), "Close");
    const char* const suffixes[6] = {"N", "RA", "R", "RA", "RA", "N"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(header->CloseButton()->GetStateSuffix(i), suffixes[i]);
    EXPECT_EQ(header->CaptionLabel()->Caption(), GetString(TTextId::PhotoViewCaption));
    header->SetCaption("holiday.jpg");
    EXPECT_EQ(header->CaptionLabel()->Caption(), "holiday.jpg");
}

}  // namespace
