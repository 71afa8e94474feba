#include <algorithm>
#include <string>

#include "KivTest.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/GdiText.h"
#include "Platform/Gdi/TextEngine.h"

using namespace Platform::Gdi;

namespace {

// A white 24-bit DIB with a DC and a selected font.
class TextEngineTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_DC.reset(CreateCompatibleDC(nullptr));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 240;
        info.bmiHeader.biHeight = 120;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        m_Bitmap.reset(CreateDIBSection(m_DC.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        ASSERT_TRUE(m_Bitmap);
        m_OldBitmap = SelectObject(m_DC.get(), m_Bitmap.get());
        Clear();
        m_Font = CreateFontIndirect(LOGFONT{-13, FW_NORMAL, false, false, false, "Verdana"});
        ASSERT_NE(m_Font, nullptr);
        m_OldFont = SelectObject(m_DC.get(), m_Font);
        SetTextColor(m_DC.get(), RGB(0, 0, 0));
        SetBkMode(m_DC.get(), TRANSPARENT);
    }
    void TearDown() override {
        SelectObject(m_DC.get(), m_OldFont);
        DeleteObject(m_Font);
        SelectObject(m_DC.get(), m_OldBitmap);
        m_Bitmap.reset();
        m_DC.reset();
        KivTest::TearDown();
    }
    void Clear() {
        TUniqueBrush white(CreateSolidBrush(RGB(255, 255, 255)));
        RECT all{0, 0, 240, 120};
        FillRect(m_DC.get(), &all, white.get());
    }
    // The bounding box of pixels that are not white; empty when none.
    RECT Ink() {
        RECT box{240, 120, 0, 0};
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 240; ++x)
                if (GetPixel(m_DC.get(), x, y) != RGB(255, 255, 255)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
    TEXTMETRIC Metrics() {
        TEXTMETRIC tm;
        EXPECT_TRUE(GetTextMetrics(m_DC.get(), tm));
        return tm;
    }

    TUniqueDC m_DC;
    TUniqueBitmap m_Bitmap;
    HGDIOBJ m_OldBitmap = nullptr;
    HFONT m_Font = nullptr;
    HGDIOBJ m_OldFont = nullptr;
};

TEST(TextEngineFaces, SuiteFacesMapToInstalledFonts) {
    EXPECT_NE(ResolveFontFile("Verdana", false, false).find("DejaVuSans"), std::string::npos);
    for (const char* face : {"Arial", "Tahoma", "NoSuchFace"})
        EXPECT_FALSE(ResolveFontFile(face, false, false).empty()) << face;
    EXPECT_NE(ResolveFontFile("Verdana", true, false).find("Bold"), std::string::npos);
}

TEST_F(TextEngineTest, MetricsFollowTheHeight) {
    TEXTMETRIC tm = Metrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 13);
    EXPECT_LE(tm.tmHeight, 18);
    EXPECT_GT(tm.tmAveCharWidth, 3);
    HFONT cell = CreateFontIndirect(LOGFONT{20, FW_BOLD, false, false, false, "Arial"});
    ASSERT_NE(cell, nullptr);
    SelectObject(m_DC.get(), cell);
    EXPECT_NEAR(Metrics().tmHeight, 20, 1);
    SelectObject(m_DC.get(), m_Font);
    DeleteObject(cell);
}

TEST_F(TextEngineTest, DrawnTextLandsInsideTheMeasuredRectangle) {
    struct TCase {
        const char* Text;
        uint32_t Format;
        int32_t Width;
    };
    const TCase cases[] = {
        {"Hello World", DT_LEFT | DT_NOPREFIX, 200},
        {"Hello World, a longer text that wraps", DT_WORDBREAK | DT_NOPREFIX, 90},
        {"Centred words wrap too", DT_CENTER | DT_WORDBREAK | DT_NOPREFIX, 100},
        {"Right", DT_RIGHT | DT_NOPREFIX, 150},
        {"gjpqy \xC3\x84\xC3\x96", DT_LEFT, 200},
    };
    for (const TCase& c : cases) {
        Clear();
        std::string text = c.Text;
        RECT measured{20, 10, 20 + c.Width, 110};
        int height = DrawTextEx(m_DC.get(), text, measured, c.Format | DT_CALCRECT);
        ASSERT_GT(height, 0) << c.Text;
        EXPECT_LE(measured.right - measured.left, c.Width) << c.Text;
        EXPECT_EQ(Ink().right, 0) << "measuring draws nothing";
        RECT target{20, 10, 20 + c.Width, 110};
        if (!(c.Format & (DT_CENTER | DT_RIGHT)))
            target = measured;
        EXPECT_EQ(DrawTextEx(m_DC.get(), text, target, c.Format), height) << c.Text;
        RECT ink = Ink();
        ASSERT_LT(ink.left, ink.right) << c.Text;
        EXPECT_GE(ink.top, measured.top) << c.Text;
        EXPECT_LE(ink.bottom, measured.bottom) << c.Text;
        EXPECT_GE(ink.left, target.left) << c.Text;
        EXPECT_LE(ink.right, target.right) << c.Text;
        if (c.Format & DT_RIGHT) {
            EXPECT_GE(ink.right, target.right - 3) << "right aligned";
        }
        if (c.Format & DT_WORDBREAK) {
            EXPECT_GE(height, 2 * Metrics().tmHeight) << c.Text;
        }
    }
}

TEST_F(TextEngineTest, EllipsisPrefixAndBackground) {
    std::string text = "A text far too long for its box";
    RECT box{0, 0, 80, 40};
    DrawTextEx(m_DC.get(), text, box,
               DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    EXPECT_LE(box.right, 80);

    // Lines left out at the bottom: the last one shown ends in "...".
    text = "one two three four five six";
    RECT twoLines{0, 0, 60, 2 * Metrics().tmHeight};
    DrawTextEx(m_DC.get(), text, twoLines, DT_WORDBREAK | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "...") << text;

    SIZE plain, prefixed;
    ASSERT_TRUE(GetTextExtentPoint32(m_DC.get(), "File", plain));
    std::string withPrefix = "&File";
    RECT r{0, 0, 200, 50};
    DrawTextEx(m_DC.get(), withPrefix, r, DT_CALCRECT);
    EXPECT_EQ(r.right, plain.cx);
    ASSERT_TRUE(GetTextExtentPoint32(m_DC.get(), "&File", prefixed));
    EXPECT_GT(prefixed.cx, plain.cx);

    Clear();
    SetBkMode(m_DC.get(), OPAQUE);
    SetBkColor(m_DC.get(), RGB(0, 255, 0));
    ASSERT_TRUE(TextOut(m_DC.get(), 5, 5, "Hi"));
    EXPECT_EQ(GetPixel(m_DC.get(), 5, 5), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(m_DC.get(), 5 + plain.cx + 40, 5), RGB(255, 255, 255));
}

}  // namespace
