// The software presentation layer: tiling under texture limits, the calls
// that need EnterD3D first, frames of two blended pictures against the blit
// routines' own blend, and the frame put on a headless window.

#include <memory>
#include <string>

#include "Graphics/KivBitmapBlt.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/KivD3DConnector.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

// A connector whose device cuts pictures into small tiles.
class TSmallTileConnector : public TKivD3DConnector {
public:
    using TKivD3DConnector::TKivD3DConnector;
    TKivD3DTextureLimits GetTextureLimits() override { return TKivD3DTextureLimits{4, 64, 2, 32}; }
};

// A picture whose every pixel differs from its neighbours.
void Paint(TKivD3DSurface& surface, int seed) {
    const TKivBitmapData& data = surface.Data();
    for (int32_t y = 0; y < data.Height; ++y)
        for (int32_t x = 0; x < data.Width; ++x)
            GetBlitRoutines(data)->SetPixel(&data, x, y,
                                            uint32_t((x * 7 + seed) & 255) << 16 |
                                                uint32_t((y * 5 + seed * 3) & 255) << 8 |
                                                uint32_t((x * y + seed) & 255));
}

uint32_t PixelOf(TKivD3DSurface& surface, int32_t x, int32_t y) {
    const TKivBitmapData& data = surface.Data();
    return GetBlitRoutines(data)->GetPixel(&data, x, y);
}

class KivD3DConnectorTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 160, 120);
        m_Image->SetVisible(true);
        PumpMessages();
    }
    void TearDown() override {
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }

    // What a frame of a over b with alpha at (left, top) must hold: black,
    // then a blended by alpha, then b by its complement.
    std::unique_ptr<TKivD3DSurface> Expected(TKivD3DSurface& a, TKivD3DSurface& b, uint8_t alpha,
                                             int32_t left, int32_t top) {
        auto expected = std::make_unique<TKivD3DSurface>(m_Image->Width(), m_Image->Height());
        const TKivBitmapData& to = expected->Data();
        const TKivBlitRoutines& routines = *GetBlitRoutines(to);
        routines.FillRect(&to, 0, 0, to.Width, to.Height, 0);
        routines.BlendCopy(&to, &a.Data(), left, top, a.Width(), a.Height(), 0, 0, alpha);
        routines.BlendCopy(&to, &b.Data(), left, top, b.Width(), b.Height(), 0, 0, uint8_t(255 - alpha));
        return expected;
    }
    void ExpectSame(TKivD3DSurface& actual, TKivD3DSurface& expected) {
        int differing = 0;
        for (int32_t y = 0; y < expected.Height(); ++y)
            for (int32_t x = 0; x < expected.Width(); ++x)
                differing += PixelOf(actual, x, y) != PixelOf(expected, x, y);
        EXPECT_EQ(differing, 0);
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
};

TEST(KivD3DTiling, ColumnsAndRowsDoubleUpToTheLimitsAndTheLastIsCut) {
    struct TCase {
        int32_t Width, Height;
        TKivD3DTextureLimits Limits;
        std::string Columns;  // x:TexW/UsedW of the first row's tiles
        std::string Rows;     // y:TexH/UsedH of the first column's tiles
    };
    const TCase cases[] = {
        {1000,
         700,
         {1, 256, 1, 256},
         "0:256/256 256:256/256 512:256/256 768:256/232",
         "0:256/256 256:256/256 512:256/188"},
        // A side that fits one texture takes the smallest power of two that reaches it.
        {100, 64, {1, 256, 1, 256}, "0:128/100", "0:64/64"},
        // Minimum sizes above 1 start the doubling there.
        {10, 3, {8, 64, 2, 32}, "0:16/10", "0:4/3"},
        {0, 5, {1, 64, 1, 64}, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        const TRects rects = TileKivD3DTexture(c.Width, c.Height, c.Limits);
        std::string columns, rows;
        for (const TKivD3DRect& r : rects) {
            if (r.Y == 0)
                columns += (columns.empty() ? "" : " ") + std::to_string(r.X) + ":" + std::to_string(r.TexW) +
                           "/" + std::to_string(r.UsedW);
            if (r.X == 0)
                rows += (rows.empty() ? "" : " ") + std::to_string(r.Y) + ":" + std::to_string(r.TexH) + "/" +
                        std::to_string(r.UsedH);
        }
        EXPECT_EQ(columns, c.Columns);
        EXPECT_EQ(rows, c.Rows);
    }
    EXPECT_EQ(TileKivD3DTexture(1000, 700, {1, 256, 1, 256}).size(), 12u);
    // A minimum below 1 would never reach the edge.
    EXPECT_THROW(TileKivD3DTexture(10, 10, {0, 64, 1, 64}), Exception);
    EXPECT_THROW(TileKivD3DTexture(10, 10, {1, 64, -1, 64}), Exception);
}

TEST_F(KivD3DConnectorTest, TheSoftwareDeviceIsDetectedAndNothingWorksBeforeEnterD3D) {
    TKivD3DConnector connector(*m_Image);
    EXPECT_EQ(connector.GetDeviceClass(), TKivD3DDeviceClass::Software);
    EXPECT_FALSE(connector.IsAccelerated());
    const TKivD3DTextureLimits limits = connector.GetTextureLimits();
    EXPECT_EQ(limits.MinWidth, 1);
    EXPECT_EQ(limits.MaxWidth, 4096);
    EXPECT_EQ(limits.MinHeight, 1);
    EXPECT_EQ(limits.MaxHeight, 4096);

    connector.Resize();
    EXPECT_EQ(connector.GetRenderTarget(), nullptr);
    EXPECT_EQ(connector.GetDevice(), nullptr);
    try {
        connector.CreateTextureSurface(8, 8);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Remeber to call EnterD3D!");
    }
    EXPECT_EQ(connector.CreateTexture(8, 8), nullptr);

    connector.EnterD3D();
    ASSERT_NE(connector.GetRenderTarget(), nullptr);
    EXPECT_EQ(connector.GetRenderTarget()->Width(), 160);
    EXPECT_EQ(connector.GetRenderTarget()->Height(), 120);
    EXPECT_NE(connector.GetPrimarySurface(), nullptr);
    EXPECT_EQ(&connector.GetClipper()->Control(), m_Image);
    EXPECT_NE(connector.CreateTexture(300, 200), nullptr);
    // A surface the device cannot make raises; a picture that large is tiled.
    EXPECT_THROW(connector.CreateTextureSurface(5000, 8), Exception);
    EXPECT_NE(connector.CreateTexture(5000, 8), nullptr);

    m_Image->SetBounds(0, 0, 90, 70);
    connector.Resize();
    EXPECT_EQ(connector.GetRenderTarget()->Width(), 90);
    connector.LeaveD3D();
    EXPECT_EQ(connector.GetDirectDraw(), nullptr);
    EXPECT_EQ(connector.GetDevice(), nullptr);
    EXPECT_EQ(connector.GetClipper(), nullptr);
}

TEST_F(KivD3DConnectorTest, TiledPicturesBlendAsTheBlitRoutinesBlendWholePictures) {
    TSmallTileConnector connector(*m_Image);
    connector.EnterD3D();
    // 150 x 70 under limits 4..64 x 2..32: three columns (the last 22 of 32
    // used) and three rows (the last 6 of 8 used).
    TKivD3DSurface a(150, 70), b(150, 70);
    Paint(a, 1);
    Paint(b, 90);
    auto textureA = connector.CreateTexture(150, 70);
    auto textureB = connector.CreateTexture(150, 70);
    ASSERT_NE(textureA, nullptr);
    ASSERT_NE(textureB, nullptr);
    EXPECT_EQ(static_cast<TKivD3DTexture&>(*textureA).Tiles().size(), 9u);
    textureA->Load(a.GetDC(), 0, 0);
    textureB->Load(b.GetDC(), 0, 0);

    for (uint8_t alpha : {uint8_t(0), uint8_t(1), uint8_t(100), uint8_t(254), uint8_t(255)}) {
        SCOPED_TRACE(int(alpha));
        connector.DrawTextures(textureA.get(), textureB.get(), true, alpha, TRect{5, 7, 155, 77});
        auto expected = Expected(a, b, alpha, 5, 7);
        ExpectSame(*connector.GetRenderTarget(), *expected);
        // Two whole surfaces make the same frame.
        connector.DrawSurfaces(&a, &b, true, alpha, TRect{5, 7, 155, 77});
        ExpectSame(*connector.GetRenderTarget(), *expected);
    }
    // The frame ends with blending off and no texture set.
    EXPECT_FALSE(connector.GetDevice()->AlphaBlend());
    EXPECT_FALSE(connector.GetDevice()->InScene());
}

TEST_F(KivD3DConnectorTest, AFrameIsPresentedOnTheControlsWindow) {
    TKivD3DConnector connector(*m_Image);
    connector.EnterD3D();
    TKivD3DSurface a(160, 120), b(160, 120);
    Paint(a, 3);
    Paint(b, 40);
    connector.DrawSurfaces(&a, &b, true, 128, TRect{0, 0, 160, 120});
    const int presented = m_Image->Window()->PresentCount();
    connector.GetPrimarySurface()->Blt(*connector.GetRenderTarget());
    EXPECT_EQ(m_Image->Window()->PresentCount(), presented + 1);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{159, 119}, std::pair{80, 33}})
        EXPECT_EQ(THeadlessBackend::Pixel(*m_Image->Window(), x, y),
                  PixelOf(*connector.GetRenderTarget(), x, y));

    // A smaller texture is stretched over the quad.
    TKivD3DSurface small(2, 2);
    const TKivBitmapData& data = small.Data();
    GetBlitRoutines(data)->FillRect(&data, 0, 0, 2, 2, 0x00204060);
    connector.DrawSurfaces(&small, &small, true, 255, TRect{10, 10, 50, 30});
    EXPECT_EQ(PixelOf(*connector.GetRenderTarget(), 10, 10), 0x00204060u);
    EXPECT_EQ(PixelOf(*connector.GetRenderTarget(), 49, 29), 0x00204060u);
    EXPECT_EQ(PixelOf(*connector.GetRenderTarget(), 50, 30), 0u);
    EXPECT_EQ(PixelOf(*connector.GetRenderTarget(), 9, 9), 0u);
}

TEST_F(KivD3DConnectorTest, TheVerticalBlankIsTheNextFrameTimeOnTheClock) {
    TKivD3DConnector connector(*m_Image);
    const uint64_t start = Platform::Clock().Ticks();
    connector.WaitForVerticalBlank();  // nothing before EnterD3D
    EXPECT_EQ(Platform::Clock().Ticks(), start);
    connector.EnterD3D();
    for (int i = 0; i < 3; ++i) {
        const uint64_t before = Platform::Clock().Ticks();
        connector.WaitForVerticalBlank();
        const uint64_t waited = Platform::Clock().Ticks() - before;
        EXPECT_GE(waited, 1u);
        EXPECT_LE(waited, 17u);
    }
}

}  // namespace
