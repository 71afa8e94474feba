// The menu overlay: its rows, fonts and captions, the layout of the rows, the
// blend over the composed view, the parent's buffering and the fade.

#include "Graphics/MenuOverlay.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Graphics/Assets/FontManager.h"
#include "KivBitmapTestHost.h"
#include "KivMediaCommunication/StringConstants.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"

namespace {

class MenuOverlayTest : public KivTest {};

// The kinds of the panel's rows from the top.
std::vector<int> RowKinds(const TMenuOverlay& overlay) {
    std::vector<int> kinds;
    for (int32_t i = 0; i < overlay.Panel()->ChildCount(); ++i)
        kinds.push_back(static_cast<TMenuOverlayItem*>(overlay.Panel()->Children(i))->Kind());
    return kinds;
}

TEST_F(MenuOverlayTest, AFreshOverlayHasThirteenRowsInTheRemotesOrder) {
    TOwned<TMenuOverlay> overlay(new TMenuOverlay());
    EXPECT_EQ(overlay->Opacity(), 255);
    EXPECT_TRUE(overlay->Transparent());
    EXPECT_TRUE(overlay->Buffered());
    EXPECT_EQ(RowKinds(*overlay), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 3}));
    const std::string menu = GetString(TTextId::KeyMenu), exit = GetString(TTextId::KeyExit);
    ASSERT_FALSE(menu.empty());
    const std::vector<std::string> keys{menu, exit, menu, "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    TKivFonts* fonts = overlay->OverlayFonts();
    for (int kind = 0; kind < TMenuOverlay::ItemCount; ++kind) {
        TMenuOverlayItem* item = overlay->GetItem(kind);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Kind(), kind);
        EXPECT_EQ(item->GetCaption(), ".") << kind;
        EXPECT_EQ(item->Selected(), kind == 4) << kind;
        EXPECT_EQ(item->KeyLabel()->Caption(), keys[size_t(kind)]) << kind;
        EXPECT_EQ(item->TextLabel()->Font(), fonts->Font(kind == 4 ? 19 : 18)) << kind;
        const int keyFont = kind <= 1 ? 21 : kind == 2 ? 20 : 17;
        EXPECT_EQ(item->KeyLabel()->Font(), fonts->Font(keyFont)) << kind;
        EXPECT_EQ(item->KeyLabel()->GetParent(), item->KeyBox());
    }
    EXPECT_EQ(overlay->GetItem(13), nullptr);
    EXPECT_EQ(overlay->GetItem(-1), nullptr);
}

TEST_F(MenuOverlayTest, FontsOfTheOverlaysSet) {
    TOwned<TMenuOverlay> overlay(new TMenuOverlay());
    const struct {
        int32_t Key, Points;
        uint32_t Color;
        uint8_t Style;
        uint32_t GdiColor;
    } cases[] = {
        {17, 14, 0xFFFFFF, 0, 0x404040},
        {18, 14, 0x969696, 0, 0x000000},
        {19, 14, 0x616161, 0, 0x000000},
        {20, 12, 0xFFFFFF, Platform::Gdi::fsBold | Platform::Gdi::fsUnderline, 0x404040},
        {21, 12, 0xFFFFFF, Platform::Gdi::fsBold, 0x404040},
    };
    for (const auto& c : cases) {
        TKivFont* font = overlay->OverlayFonts()->Font(c.Key);
        ASSERT_NE(font, nullptr) << c.Key;
        EXPECT_EQ(font->GdiFont().GetName(), "Arial") << c.Key;
        EXPECT_EQ(font->GdiFont().GetHeight(), FontHeightOfPoints(c.Points)) << c.Key;
        EXPECT_EQ(font->GdiFont().GetColor(), c.Color) << c.Key;
        EXPECT_EQ(font->GdiFont().GetStyle(), c.Style) << c.Key;
        EXPECT_EQ(font->GdiColor, c.GdiColor) << c.Key;
    }
}

TEST_F(MenuOverlayTest, CaptionTableAndRowText) {
    TOwned<TMenuOverlay> overlay(new TMenuOverlay());
    auto text = [](TTextId id) { return GetString(id); };
    const std::vector<std::pair<std::string, std::string>> table{
        {text(TTextId::MenuOpen), text(TTextId::MenuOpen)},
        {text(TTextId::MenuBack), text(TTextId::MenuBack)},
        {text(TTextId::MenuPlayAll), text(TTextId::MenuPlayAll)},
        {text(TTextId::MenuSearch), text(TTextId::MenuSearch)},
        {text(TTextId::MenuSort), text(TTextId::MenuSort)},
        {".", "."},
        {text(TTextId::MenuHideInformation), text(TTextId::MenuShowInformation)},
        {".", "."},
        {text(TTextId::MenuAddToList), text(TTextId::MenuAddToList)},
        {".", "."},
        {".", "."},
        {text(TTextId::MenuDelete), text(TTextId::MenuDelete)},
        {text(TTextId::MenuSettings), text(TTextId::MenuSettings)},
    };
    for (int kind = 0; kind < TMenuOverlay::ItemCount; ++kind) {
        EXPECT_EQ(overlay->GetItemCaption(kind, 0), table[size_t(kind)].first) << kind;
        EXPECT_EQ(overlay->GetItemCaption(kind, 1), table[size_t(kind)].second) << kind;
    }
    EXPECT_NE(overlay->GetItemCaption(6, 0), overlay->GetItemCaption(6, 1));
    EXPECT_EQ(overlay->GetItemCaption(13, 0), "");
    EXPECT_EQ(overlay->GetItemCaption(0, 2), "");

    // Row text and selection.
    TMenuOverlayItem* row = overlay->GetItem(7);
    overlay->Panel()->UpdateBuffer();
    row->SetCaption(overlay->GetItemCaption(6, 1));
    EXPECT_EQ(row->GetCaption(), text(TTextId::MenuShowInformation));
    EXPECT_TRUE(overlay->Panel()->Dirty()) << "the row's parent is invalidated";
    row->SetSelected(true);
    EXPECT_EQ(row->TextLabel()->Font(), overlay->OverlayFonts()->Font(19));
    row->SetSelected(false);
    EXPECT_EQ(row->TextLabel()->Font(), overlay->OverlayFonts()->Font(18));
}

TEST_F(MenuOverlayTest, RelayoutSpreadsTheHeightOverTheVisibleRows) {
    TOwned<TMenuOverlay> overlay(new TMenuOverlay());
    overlay->SetBounds(0, 0, 800, 600);
    EXPECT_EQ(overlay->Panel()->Height(), 598);
    EXPECT_EQ(overlay->TopItem()->Height(), 1);
    EXPECT_EQ(overlay->BottomItem()->Height(), 1);
    EXPECT_EQ(overlay->Panel()->Top(), 1);
    EXPECT_EQ(overlay->BottomItem()->Top(), 599);
    const std::vector<int> order = RowKinds(*overlay);
    for (size_t i = 0; i < order.size(); ++i) {
        TMenuOverlayItem* row = overlay->GetItem(order[i]);
        EXPECT_EQ(row->Height(), 46) << order[i];
        EXPECT_EQ(row->Top(), int32_t(i) * 46) << order[i];
        EXPECT_EQ(row->Width(), 800);
    }
    // Hidden rows give their share to the others at the next resize.
    for (int kind : {5, 7, 9}) overlay->GetItem(kind)->SetVisible(false);
    overlay->SetBounds(0, 0, 800, 601);
    EXPECT_EQ(overlay->GetItem(0)->Height(), 60);
    EXPECT_EQ(overlay->GetItem(3)->Height(), 60);
    EXPECT_EQ(overlay->Panel()->Height(), 600);
    EXPECT_EQ(overlay->TopItem()->Height(), 0);
    EXPECT_EQ(overlay->BottomItem()->Height(), 1);
    // No visible row, or too little height: nothing is laid out.
    for (int kind = 0; kind < TMenuOverlay::ItemCount; ++kind) overlay->GetItem(kind)->SetVisible(false);
    overlay->SetBounds(0, 0, 800, 300);
    EXPECT_EQ(overlay->Panel()->Height(), 600);
    overlay->GetItem(0)->SetVisible(true);
    overlay->SetBounds(0, 0, 800, 0);
    EXPECT_EQ(overlay->GetItem(0)->Height(), 60);
}

// The overlay over a view: the view's background P and, in every row, the
// black text label and the grey key box. Opacity 255 copies the overlay,
// 128 blends it over the view with the blend routine's rounding.
TEST_F(MenuOverlayTest, DrawToBlendsOverTheComposedViewAndCopiesWhenOpaque) {
    constexpr uint32_t View = 0x00C86432, KeyGrey = 0x404040;
    auto blend = [](uint32_t d, uint32_t s, uint32_t alpha) {
        const int32_t f = int32_t(alpha * 256 / 255);
        uint32_t result = 0;
        for (int shift : {0, 8, 16}) {
            const int32_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
            result |= uint32_t(dc + (((sc - dc) * f) >> 8)) << shift;
        }
        return result;
    };
    TFakeHost host(200, 130);
    TOwned<TKivBitmap> view(new TKivBitmap());
    view->SetBounds(0, 0, 200, 130);
    view->SetColor(View);
    host.SetBitmap(view.get());
    TOwned<TMenuOverlay> overlay(new TMenuOverlay());
    overlay->SetParent(view.get());
    overlay->SetBounds(0, 0, 200, 130);
    for (uint8_t opacity : {255, 128, 1}) {
        overlay->SetOpacity(opacity);
        host.PaintAll();
        for (int32_t y : {5, 64, 125}) {
            EXPECT_EQ(host.Canvas().GetPixel(190, y), blend(View, 0, opacity))
                << int(opacity) << " text at " << y;
            EXPECT_EQ(host.Canvas().GetPixel(3, y), blend(View, KeyGrey, opacity))
                << int(opacity) << " key at " << y;
        }
    }
    overlay->SetOpacity(255);
    host.PaintAll();
    EXPECT_EQ(host.Canvas().GetPixel(3, 64), KeyGrey);
    overlay->SetParent(nullptr);
    host.SetBitmap(nullptr);
}

TEST_F(MenuOverlayTest, SetParentBuffersTheNewParentAndUnbuffersTheOldOneForGood) {
    TOwned<TKivBitmap> first(new TKivBitmap()), second(new TKivBitmap()), sibling(new TKivBitmap());
    first->SetBounds(0, 0, 50, 40);
    second->SetBounds(0, 0, 50, 40);
    sibling->SetParent(first.get());
    sibling->AsyncPaint = true;
    TOwned<TMenuOverlay> overlay(new TMenuOverlay());
    overlay->SetParent(first.get());
    EXPECT_TRUE(first->Buffered());
    EXPECT_FALSE(sibling->AsyncPaint);
    EXPECT_FALSE(overlay->AsyncPaint);
    EXPECT_EQ(first->ImageWidth(), 50) << "a buffered node's image follows its bounds";

    overlay->SetParent(second.get());
    EXPECT_TRUE(second->Buffered());
    EXPECT_FALSE(first->Buffered());
    EXPECT_EQ(first->SizeMode(), smIndependent);
    EXPECT_EQ(first->ImageWidth(), 0);
    EXPECT_EQ(first->ImageHeight(), 0);
    EXPECT_TRUE(sibling->AsyncPaint);

    // The overlay going takes the buffering of its last parent with it.
    overlay.reset();
    EXPECT_FALSE(second->Buffered());
    EXPECT_EQ(second->ChildCount(), 0);
}

// Records every opacity the fade sets; Undershoot makes the easing stop one
// short of the distance, as a rounding curve might.
class TRecordingOverlay : public TMenuOverlay {
public:
    void SetOpacity(uint8_t value) override {
        Set.push_back(value);
        TMenuOverlay::SetOpacity(value);
    }
    int AccelerateOpacity(int64_t elapsed, int64_t duration, int distance) const override {
        const int step = TMenuOverlay::AccelerateOpacity(elapsed, duration, distance);
        if (!Undershoot || step == 0)
            return step;
        return distance > 0 ? std::min(step, distance - 1) : std::max(step, distance + 1);
    }
    std::vector<int> Set;
    bool Undershoot = false;
};

TEST_F(MenuOverlayTest, AnimateOpacityRunsOnTheClockAndEndsAtTo) {
    Platform::TScopedFakeClock clock;
    const struct {
        uint8_t From, To;
        int32_t Duration;
        bool Undershoot;
    } cases[] = {{0, 255, 500, false}, {255, 0, 300, false}, {0, 255, 500, true}, {200, 20, 250, true}};
    for (const auto& c : cases) {
        TOwned<TRecordingOverlay> overlay(new TRecordingOverlay());
        overlay->Undershoot = c.Undershoot;
        const uint64_t start = clock->Ticks();
        overlay->AnimateOpacity(c.From, c.To, c.Duration);
        const uint64_t took = clock->Ticks() - start;
        const std::string what =
            std::to_string(c.From) + "->" + std::to_string(c.To) + (c.Undershoot ? " undershooting" : "");
        EXPECT_EQ(overlay->Opacity(), c.To) << what;
        ASSERT_FALSE(overlay->Set.empty()) << what;
        EXPECT_EQ(overlay->Set.front(), c.From) << what;
        EXPECT_EQ(overlay->Set.back(), c.To) << what;
        for (size_t i = 1; i < overlay->Set.size(); ++i)
            EXPECT_TRUE(c.To > c.From ? overlay->Set[i] >= overlay->Set[i - 1]
                                      : overlay->Set[i] <= overlay->Set[i - 1])
                << what << " step " << i;
        // The fade runs in steps of 10 ms on the clock and ends by its
        // duration (the easing may round onto the end a little earlier).
        EXPECT_GE(took, uint64_t(c.Duration) / 2) << what;
        EXPECT_LE(took, uint64_t(c.Duration)) << what;
        EXPECT_GT(overlay->Set.size(), size_t(c.Duration / 20)) << what;
    }
    // Nothing to fade: the opacity is set at once, the clock stays.
    const uint64_t before = clock->Ticks();
    TOwned<TRecordingOverlay> overlay(new TRecordingOverlay());
    overlay->AnimateOpacity(255, 255, 500);
    EXPECT_EQ(overlay->Set, (std::vector<int>{255}));
    overlay->SetOpacity(0);
    overlay->Set.clear();
    overlay->AnimateOpacity(0, 255, 0);
    EXPECT_EQ(overlay->Set, (std::vector<int>{255}));
    EXPECT_EQ(clock->Ticks(), before);
}

}  // namespace
