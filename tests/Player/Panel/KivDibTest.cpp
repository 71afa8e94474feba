#include "Player/Panel/KivDib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "Platform/Classes/Exception.h"

namespace {

struct TBgr {
    uint8_t Blue, Green, Red;
    bool operator==(const TBgr&) const = default;
};

TBgr PixelAt(const TKivDib& dib, int32_t x, int32_t y) {
    const uint8_t* p = dib.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

void SetPixel(TKivDib& dib, int32_t x, int32_t y, TBgr c) {
    uint8_t* p = dib.Row(y) + x * 3;
    p[0] = c.Blue;
    p[1] = c.Green;
    p[2] = c.Red;
}

std::unique_ptr<TKivDib> Solid(int32_t width, int32_t height, uint32_t color) {
    auto dib = std::make_unique<TKivDib>();
    dib->SetSize(width, height);
    dib->FillRect(0, 0, width, height, color);
    return dib;
}

// Column c: blue c, green 255 - c, red c / 2, on every row.
std::unique_ptr<TKivDib> Gradient(int32_t width, int32_t height) {
    auto dib = std::make_unique<TKivDib>();
    dib->SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            SetPixel(*dib, x, y,
                     {static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), static_cast<uint8_t>(x / 2)});
    return dib;
}

class TStranger : public TObject {};

}  // namespace

TEST(KivDib, CreatedEmptyWithPanelDefaults) {
    TKivDib dib;
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
    EXPECT_EQ(dib.GetCursor(), 1);
    EXPECT_EQ(dib.GetTransparency(), 0);
    dib.SetSize(5, 3);
    EXPECT_EQ(dib.GetStride(), 16);  // 15 bytes padded to 4
    EXPECT_EQ(dib.GetBufferSize(), 48);
    // Bottom-up: the top row is the last in memory.
    EXPECT_EQ(dib.ScanLine0(), dib.Row(2) + 2 * 16);
}

TEST(KivDib, FillRectClipsToTheImage) {
    struct TCase {
        int32_t X, Y, Width, Height;
        int32_t Left, Top, Right, Bottom;  // expected filled area, right/bottom excluded
    };
    const TCase cases[] = {
        {2, 1, 3, 2, 2, 1, 5, 3},     // inside
        {-2, 0, 5, 1, 0, 0, 3, 1},    // negative X narrows by the same amount
        {0, -3, 2, 5, 0, 0, 2, 2},    // negative Y
        {8, 2, 10, 10, 8, 2, 10, 4},  // past the right and bottom edges
        {10, 0, 3, 3, 0, 0, 0, 0},    // wholly outside on the right
        {-5, 0, 5, 4, 0, 0, 0, 0},    // ends at the left edge
        {0, 0, 0, 4, 0, 0, 0, 0},     // empty
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " " << c.Width << "x" << c.Height);
        auto dib = Solid(10, 4, 0);
        dib->SetDirty(false);
        dib->FillRect(c.X, c.Y, c.Width, c.Height, 0x00332211);
        const bool anything = c.Right > c.Left;
        EXPECT_EQ(dib->GetDirty(), anything);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const bool in = x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
                EXPECT_EQ(PixelAt(*dib, x, y), (in ? TBgr{0x33, 0x22, 0x11} : TBgr{0, 0, 0}))
                    << x << "," << y;
            }
    }
}

TEST(KivDib, DrawBlendsByTransparency) {
    struct TCase {
        int32_t Transparency;
        TBgr Expected;
    };
    // source (200, 100, 0) over target (0, 50, 255)
    const TCase cases[] = {
        {0, {200, 100, 0}},
        {64, {150, 87, 63}},  // (s * 192 + t * 64) div 256
        {256, {0, 50, 255}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Transparency);
        auto source = Solid(4, 3, 0x00C86400);
        auto target = Solid(6, 5, 0x000032FF);
        source->SetTransparency(c.Transparency);
        source->Draw(target.get(), 1, 1, 4, 3, 0, 0);
        EXPECT_EQ(PixelAt(*target, 1, 1), c.Expected);
        EXPECT_EQ(PixelAt(*target, 4, 3), c.Expected);
        EXPECT_EQ(PixelAt(*target, 0, 0), (TBgr{0, 50, 255}));
        EXPECT_EQ(PixelAt(*target, 5, 4), (TBgr{0, 50, 255}));
    }
}

TEST(KivDib, DrawClipsAgainstBothImages) {
    auto source = Gradient(8, 4);
    auto target = Solid(5, 3, 0x00FFFFFF);
    // Starts left of and above the target, runs past its right edge.
    source->Draw(target.get(), -2, -1, 8, 4, 0, 0);
    EXPECT_EQ(PixelAt(*target, 0, 0), PixelAt(*source, 2, 1));
    EXPECT_EQ(PixelAt(*target, 4, 2), PixelAt(*source, 6, 3));
    // A source rectangle partly outside the source moves the destination.
    auto other = Solid(5, 3, 0x00FFFFFF);
    source->Draw(other.get(), 0, 0, 4, 3, -1, 0);
    EXPECT_EQ(PixelAt(*other, 0, 0), (TBgr{255, 255, 255}));
    EXPECT_EQ(PixelAt(*other, 1, 0), PixelAt(*source, 0, 0));
    // Whole-width copies take the one-block path and must still land right.
    auto same = Solid(8, 6, 0);
    source->Draw(same.get(), 0, 1, 8, 4, 0, 0);
    EXPECT_EQ(PixelAt(*same, 7, 4), PixelAt(*source, 7, 3));
    EXPECT_EQ(PixelAt(*same, 0, 0), (TBgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(*same, 0, 5), (TBgr{0, 0, 0}));
}

TEST(KivDib, DrawsIntoAPlatformBitmap) {
    auto source = Gradient(4, 2);
    TKivDibBitmap bitmap;
    SetFormatAndSize(bitmap, 6, 3, 24);
    ASSERT_EQ(bitmap.GetPixelFormat(), Platform::Gdi::pf24bit);
    FillBitmapRect(bitmap, 0, 0, 6, 3, 0);
    source->Draw(&bitmap, 2, 1, 4, 2, 0, 0);
    const uint8_t* row = bitmap.ScanLine(2) + 5 * 3;
    EXPECT_EQ((TBgr{row[0], row[1], row[2]}), PixelAt(*source, 3, 1));
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0);
    // And back: the same pixels through AssignBitmap and BlitTo.
    TKivDib copy;
    copy.AssignBitmap(bitmap);
    EXPECT_EQ(PixelAt(copy, 5, 2), PixelAt(*source, 3, 1));
    auto target = Solid(6, 3, 0x00FFFFFF);
    BlitTo(bitmap, target.get(), 0, 0, 6, 3, 0, 0);
    EXPECT_EQ(PixelAt(*target, 5, 2), PixelAt(*source, 3, 1));
    TKivDibEmpty ignored;
    ignored.SetSize(6, 3);
    EXPECT_NO_THROW(BlitTo(bitmap, &ignored, 0, 0, 6, 3, 0, 0));
}

TEST(KivDib, SetSizeToTheSameSizeKeepsPixelsAndView) {
    auto dib = Gradient(8, 2);
    TKivDib* view = dib->GetView();
    dib->SetSize(8, 2);
    EXPECT_EQ(dib->GetView(), view);
    EXPECT_EQ(PixelAt(*dib, 7, 1), PixelAt(*Gradient(8, 2), 7, 1));
    dib->SetSize(9, 2);
    EXPECT_EQ(dib->GetView()->GetWidth(), 4);
}

TEST(KivDib, NarrowsAGradientByRunsOfTwo) {
    auto source = Gradient(136, 3);
    TKivDib* view = source->GetView();
    ASSERT_EQ(view->GetWidth(), 68);
    // The walk averages runs of 1, 2, ..., 2, 3 columns.
    struct TCase {
        int32_t Column;
        TBgr Expected;
    };
    const TCase golden[] = {
        {0, {0, 255, 0}},      // column 0
        {1, {1, 253, 0}},      // columns 1, 2
        {2, {3, 251, 1}},      // columns 3, 4
        {33, {65, 189, 32}},   // columns 65, 66
        {66, {131, 123, 65}},  // columns 131, 132
        {67, {134, 121, 66}},  // columns 133, 134, 135
    };
    for (const TCase& c : golden)
        for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(PixelAt(*view, c.Column, y), c.Expected) << c.Column;
}

TEST(KivDib, NarrowingStaysInBoundsAndFillsEveryColumn) {
    struct TCase {
        int32_t SourceWidth, Width, X;
    };
    // Wider than half the source, equal, wider than the source, past the
    // target's edges.
    const TCase cases[] = {{136, 100, 0}, {136, 69, 5}, {10, 7, 0},    {3, 2, 1},
                           {136, 136, 0}, {5, 9, 0},    {136, 50, 60}, {136, 50, -10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SourceWidth << " -> " << c.Width << " at " << c.X);
        auto source = Solid(c.SourceWidth, 2, 0x00406080);
        auto target = Solid(100, 2, 0);
        source->StretchColumnsTo(*target, c.X, c.Width);
        for (int32_t x = 0; x < 100; ++x) {
            const bool in = x >= c.X && x < c.X + c.Width;
            EXPECT_EQ(PixelAt(*target, x, 1), (in ? TBgr{0x40, 0x60, 0x80} : TBgr{0, 0, 0})) << x;
        }
    }
    // Same width copies exactly; width 0 draws nothing.
    auto gradient = Gradient(40, 1);
    auto copy = Solid(40, 1, 0);
    gradient->StretchColumnsTo(*copy, 0, 40);
    for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(PixelAt(*copy, x, 0), PixelAt(*gradient, x, 0));
    auto untouched = Solid(40, 1, 0);
    gradient->StretchColumnsTo(*untouched, 0, 0);
    EXPECT_EQ(PixelAt(*untouched, 0, 0), (TBgr{0, 0, 0}));
}

TEST(KivDib, CropKeepsTheSubRectangle) {
    auto dib = Gradient(20, 4);
    dib->Crop(3, 1, 10, 2);
    EXPECT_EQ(dib->GetWidth(), 10);
    EXPECT_EQ(dib->GetHeight(), 2);
    EXPECT_EQ(PixelAt(*dib, 0, 0), PixelAt(*Gradient(20, 4), 3, 1));
    EXPECT_EQ(PixelAt(*dib, 9, 1), PixelAt(*Gradient(20, 4), 12, 2));
}

TEST(KivDib, AssignCopiesSizeTransparencyAndPixels) {
    auto source = Gradient(6, 2);
    source->SetTransparency(40);
    TKivDib dib;
    dib.Assign(source.get());
    EXPECT_EQ(dib.GetWidth(), 6);
    EXPECT_EQ(dib.GetTransparency(), 40);
    EXPECT_EQ(PixelAt(dib, 5, 1), PixelAt(*source, 5, 1));
    dib.Assign(&dib);
    EXPECT_EQ(PixelAt(dib, 5, 1), PixelAt(*source, 5, 1));
}

TEST(KivDibEmpty, DrawsItsColourAndHasAHalfWidthView) {
    auto target = Solid(8, 4, 0x00FFFFFF);
    TKivDibEmpty gap;
    gap.SetSize(10, 2);
    gap.Draw(target.get(), 2, 1, 3, 2, 0, 0);
    EXPECT_EQ(PixelAt(*target, 2, 1), (TBgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(*target, 4, 2), (TBgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(*target, 5, 2), (TBgr{255, 255, 255}));
    gap.SetColor(0x000000FF);
    gap.SetTransparency(12);
    TKivDib* view = gap.GetView();
    ASSERT_NE(dynamic_cast<TKivDibEmpty*>(view), nullptr);
    EXPECT_EQ(view->GetWidth(), 5);
    EXPECT_EQ(view->GetColor(), 0x000000FFu);
    EXPECT_EQ(view->GetTransparency(), 12);
    // A placeholder target has no pixels: drawing into it does nothing.
    auto source = Gradient(4, 4);
    EXPECT_NO_THROW(source->Draw(&gap, 0, 0, 4, 4, 0, 0));
    EXPECT_NO_THROW(gap.FillRect(0, 0, 4, 4, 0));
}

TEST(KivDib, ForeignTargetsAndSourcesRaiseTheirTexts) {
    TStranger stranger;
    auto dib = Solid(2, 2, 0);
    TKivDibEmpty gap;
    gap.SetSize(2, 2);
    TKivDibBitmap bitmap;
    auto message = [](auto&& action) {
        try {
            action();
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { dib->Draw(&stranger, 0, 0, 1, 1, 0, 0); }),
              "TKivDib.BitBlt: Unknown desitination: TStranger");
    EXPECT_EQ(message([&] { gap.Draw(&stranger, 0, 0, 1, 1, 0, 0); }),
              "TKivDibEmpty: Unknown destination: TStranger");
    EXPECT_EQ(message([&] { gap.Assign(dib.get()); }), "TKivDIBEmpty.Assign: Can not assign class TKivDib");
    EXPECT_EQ(message([&] { gap.AssignBitmap(bitmap); }),
              "TKivDIBEmpty.AssignDIB: Can not assign class TKivDibBitmap");
    EXPECT_EQ(message([&] { BlitTo(bitmap, &stranger, 0, 0, 1, 1, 0, 0); }),
              "TKivBitmap.BitBlt: Unknown desitination class: TStranger");
    TKivDibEmpty other;
    other.SetSize(7, 3);
    other.SetColor(0x123456);
    gap.Assign(&other);
    EXPECT_EQ(gap.GetWidth(), 7);
    EXPECT_EQ(gap.GetColor(), 0x123456u);
}

TEST(KivDibBitmapHelpers, StrideAndFormat) {
    EXPECT_EQ(KivBitmapStride(5, 24), 16);
    EXPECT_EQ(KivBitmapStride(5, 16), 12);
    EXPECT_EQ(KivBitmapStride(5, 8), 8);
    EXPECT_EQ(KivBitmapStride(5, 32), 0);
    TKivDibBitmap bitmap;
    SetFormatAndSize(bitmap, 5, 3, 8);
    EXPECT_EQ(bitmap.GetPixelFormat(), Platform::Gdi::pf8bit);
    EXPECT_EQ(KivBitmapBufferSize(bitmap), 24);
    SetFormatAndSize(bitmap, 5, 3, 0);
    EXPECT_EQ(bitmap.GetPixelFormat(), Platform::Gdi::pf8bit);
    SetFormatAndSize(bitmap, 5, 3, 1);
    EXPECT_EQ(bitmap.GetPixelFormat(), Platform::Gdi::pf16bit);
}

TEST(DIBContainer, FindsUpperCaseNamesOnly) {
    TDIBContainer container;
    container.Add("LEFTN", Solid(1, 1, 1));
    container.Add("Mixed", Solid(1, 1, 2));
    container.Add("LEFTN", Solid(1, 1, 3));
    TKivDib* first = container.Find("leftn");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, container.Get(0));
    EXPECT_EQ(container.Find("Mixed"), nullptr);
    EXPECT_EQ(container.Find("MIXED"), nullptr);
    EXPECT_EQ(container.Find("NONE"), nullptr);
}

TEST(KivDibList, TracksChangesAndAssigns) {
    TKivDib a, b;
    TKivDibList list;
    EXPECT_FALSE(list.GetChanged());
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_TRUE(list.GetChanged());
    list.SetChanged(false);
    list.Put(0, &b);
    EXPECT_TRUE(list.GetChanged());
    EXPECT_EQ(list.Get(0), &b);
    TKivDibList other;
    other.Add(&a);
    other.Add(&b);
    list.Assign(other);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Get(0), &a);
    list.Assign(list);
    EXPECT_EQ(list.GetCount(), 2);
    list.SetChanged(false);
    list.Clear();
    EXPECT_TRUE(list.GetChanged());
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(KivDibText, MeasuresAndDrawsGlyphsSkippingUnknownOnes) {
    TDIBContainer font;
    font.Add("A", Solid(7, 18, 0x0000FF));
    font.Add("I", Solid(3, 16, 0x00FF00));
    font.Add("SPACE", Solid(5, 18, 0x000000));
    font.Add("%", Solid(9, 18, 0xFF0000));
    int32_t width = 0, height = 0;
    MeasureText(font, "a i?%", width, height);
    EXPECT_EQ(width, 7 + 5 + 3 + 9);
    EXPECT_EQ(height, 18);
    MeasureText(font, "i", width, height);
    EXPECT_EQ(height, 16);
    auto target = Solid(40, 20, 0x00FFFFFF);
    DrawText(*target, font, 2, "a i?%", 1);
    EXPECT_EQ(PixelAt(*target, 2, 1), (TBgr{0, 0, 255}));
    EXPECT_EQ(PixelAt(*target, 9, 1), (TBgr{0, 0, 0}));         // SPACE
    EXPECT_EQ(PixelAt(*target, 14, 1), (TBgr{0, 255, 0}));      // I
    EXPECT_EQ(PixelAt(*target, 17, 1), (TBgr{255, 0, 0}));      // % right after I
    EXPECT_EQ(PixelAt(*target, 26, 1), (TBgr{255, 255, 255}));  // nothing further
}
