// The two pixel storages and the process-wide objects of unit KivBitmap.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Graphics/KivBitmapBlt.h"
#include "Graphics/KivBitmapGlobals.h"
#include "Graphics/KivGdiBitmap.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/Gdi/BmpFile.h"
#include "Wait.h"

using namespace Platform::Gdi;

namespace {

class KivGdiBitmapTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetDebugSink([this](const std::string& line) { m_Lines.push_back(line); });
    }
    void TearDown() override {
        SetDebugSink(nullptr);
        KivTest::TearDown();
    }
    std::vector<std::string> m_Lines;
};

struct TRef {
    TKivGdiBitmapRef Ref = TKivGdiBitmapRef::Make();
    TKivGdiBitmap* P = Ref.get();
    TKivGdiBitmap* operator->() { return P; }
};

// Pixels through GDI (0x00BBGGRR).
COLORREF Pixel(TKivGdiBitmap& b, int x, int y) {
    return GetPixel(b.GetDC(), x, y);
}

TEST_F(KivGdiBitmapTest, MemoryBitmapCountsAndSizes) {
    TKivMemoryBitmapRef m = TKivMemoryBitmapRef::Make();
    EXPECT_EQ(m->GetRefCount(), 1);
    EXPECT_EQ(m->GetData(), nullptr);
    m->SetSize(100);
    ASSERT_NE(m->GetData(), nullptr);
    // A new block is zeroed: row padding must never carry old heap contents into
    // a saved collection (the sanitizer's allocator fills new blocks with 0xbe).
    EXPECT_EQ(std::count(m->GetData(), m->GetData() + 100, 0), 100);
    std::memset(m->GetData(), 1, 100);  // exactly 100 bytes
    m->SetSize(0);
    EXPECT_EQ(m->GetData(), nullptr);
    EXPECT_EQ(m->GetSize(), 0);
    // References from several threads; the last release frees it.
    m->SetSize(10);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&m] {
            for (int i = 0; i < 1000; ++i) {
                TKivMemoryBitmapRef copy = m;
                copy.reset();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(m->GetRefCount(), 1);
    m.reset();
    EXPECT_FALSE(m);
    m.reset();  // nil is ignored
}

TEST_F(KivGdiBitmapTest, CreatedEmptyInPf24) {
    TRef b;
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_TRUE(b->GetEmpty());
    EXPECT_EQ(b->GetPixelFormat(), pf24bit);
    EXPECT_EQ(b->GetHeader().biSize, 40u);
    EXPECT_EQ(b->GetHeader().biPlanes, 1);
    EXPECT_EQ(b->GetHandle(), nullptr);
    {
        TKivGdiBitmapRef second = b.Ref;
        EXPECT_EQ(second, b.Ref);
        EXPECT_EQ(b->GetRefCount(), 2);
    }
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST_F(KivGdiBitmapTest, SetSizeFormatsAndStrides) {
    struct Case {
        TPixelFormat Format;
        int Bits;
        TPixelFormat Stored;
    } cases[] = {{pf1bit, 1, pf1bit},    {pf4bit, 4, pf4bit},      {pf8bit, 8, pf8bit},
                 {pf15bit, 16, pf15bit}, {pf16bit, 16, pf16bit},   {pf24bit, 24, pf24bit},
                 {pf32bit, 32, pf32bit}, {pfDevice, 24, pfDevice}, {pfCustom, 24, pfDevice}};
    for (const Case& c : cases) {
        TRef b;
        b->SetSize(7, 3, false, c.Format);
        EXPECT_EQ(b->GetPixelFormat(), c.Stored) << int(c.Format);
        EXPECT_FALSE(b->GetEmpty());
        ASSERT_NE(b->GetHandle(), nullptr);
        EXPECT_EQ(b->GetHandle()->BitCount(), c.Bits);
        int headerBits = PixelFormatToBits(c.Format);
        EXPECT_EQ(b->GetStride(), ((headerBits * 7 + 31) >> 3) & ~3);
        // A screen-compatible bitmap has no reachable pixels.
        EXPECT_EQ(b->GetBits() == nullptr, c.Stored == pfDevice) << int(c.Format);
        EXPECT_EQ(b->GetHandle()->IsDib(), c.Stored != pfDevice);
    }
}

TEST_F(KivGdiBitmapTest, SoftwareRoutinesAndGdiAgreeOnThePixels) {
    // A descriptor over a GDI storage's bits, as the widget node builds it.
    TRef b;
    b->SetSize(5, 3, false, pf24bit);
    TKivBitmapData data;
    data.Width = 5;
    data.Height = 3;
    data.BytesPerPixel = 3;
    data.PixelFormat = pf24bit;
    data.Stride = (5 * 3 + 3) & ~3;
    data.Size = data.Stride * 3;
    data.Bits = b->GetBits();
    data.ScanLine0 = data.Bits + data.Size - data.Stride;
    ASSERT_EQ(b->GetStride(), data.Stride);
    const TKivBlitRoutines* r = GetBlitRoutines(data);
    ASSERT_NE(r, nullptr);
    r->FillRect(&data, 1, 0, 3, 2, 0x00102030);  // colour layout: red low byte
    r->SetPixel(&data, 4, 2, 0x000000FF);
    EXPECT_EQ(Pixel(*b.P, 1, 0), RGB(0x30, 0x20, 0x10));
    EXPECT_EQ(Pixel(*b.P, 3, 1), RGB(0x30, 0x20, 0x10));
    EXPECT_EQ(Pixel(*b.P, 0, 0), 0u);
    EXPECT_EQ(Pixel(*b.P, 4, 2), RGB(255, 0, 0));
    SetPixel(b->GetDC(), 0, 2, RGB(1, 2, 3));
    EXPECT_EQ(r->GetPixel(&data, 0, 2), 0x030201u);
}

TEST_F(KivGdiBitmapTest, SetSizeZeroFreesTheBitmap) {
    TRef b;
    b->SetSize(4, 4, false, pf24bit);
    HBITMAP old = b->GetHandle();
    b->GetDC();
    b->SetSize(0, 4, false, pf24bit);
    EXPECT_TRUE(b->GetEmpty());
    EXPECT_EQ(b->GetBits(), nullptr);
    EXPECT_EQ(b->GetHandle(), nullptr);
    EXPECT_FALSE(IsLiveObject(old));
    // The same with KeepContents.
    b->SetSize(4, 4, false, pf24bit);
    old = b->GetHandle();
    b->SetSize(4, 0, true, pf24bit);
    EXPECT_FALSE(IsLiveObject(old));
}

TEST_F(KivGdiBitmapTest, SetSizeKeepsContentsAtTheTopLeft) {
    TRef b;
    b->SetSize(2, 2, false, pf24bit);
    SetPixel(b->GetDC(), 0, 0, RGB(1, 2, 3));
    SetPixel(b->GetDC(), 1, 1, RGB(4, 5, 6));
    b->SetSize(3, 4, true, pf32bit);
    EXPECT_EQ(Pixel(*b.P, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(Pixel(*b.P, 1, 1), RGB(4, 5, 6));
    EXPECT_EQ(Pixel(*b.P, 2, 3), RGB(0, 0, 0));
}

TEST_F(KivGdiBitmapTest, ColourTableFromTheSystemPalette) {
    TRef b;
    b->SetSize(2, 2, false, pf8bit);
    RGBQUAD* table = b->GetColorTable();
    EXPECT_EQ(b->GetHeader().biClrUsed, 256u);
    EXPECT_EQ(table[9].rgbRed, SystemPalette()[9].peRed);
    EXPECT_EQ(table[9].rgbBlue, SystemPalette()[9].peBlue);
    HPALETTE palette = b->GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
    // The DC made afterwards has the palette selected.
    EXPECT_EQ(b->GetDC()->m_Palette, palette);
    b->FreePalette();
    EXPECT_FALSE(IsLiveObject(palette));
}

TEST_F(KivGdiBitmapTest, AssignFromHandleCopiesAnEightBitColourTable) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 4;
    info.bmiColors[0] = RGBQUAD{10, 20, 30, 0};
    info.bmiColors[1] = RGBQUAD{40, 50, 60, 0};
    info.bmiColors[2] = RGBQUAD{70, 80, 90, 0};
    info.bmiColors[3] = RGBQUAD{1, 2, 3, 0};
    void* bits = nullptr;
    TUniqueBitmap source(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(source);
    source->Row(0)[0] = 1;
    source->Row(1)[2] = 2;
    TRef b;
    b->AssignFromHandle(source.get());
    EXPECT_EQ(b->GetPixelFormat(), pf8bit);
    EXPECT_EQ(b->GetHeader().biClrUsed, 4u);
    EXPECT_EQ(b->GetColorTable()[1].rgbRed, 60);
    ASSERT_NE(b->GetPalette(), nullptr);
    EXPECT_EQ(GetPaletteEntries(b->GetPalette(), 0, 0, nullptr), 4u);
    EXPECT_EQ(b->GetHandle()->Row(0)[0], 1);  // indexes copied unchanged
    EXPECT_EQ(Pixel(*b.P, 0, 0), RGB(60, 50, 40));
    EXPECT_EQ(Pixel(*b.P, 2, 1), RGB(90, 80, 70));
    // KeepPixelFormat converts to the own format.
    TRef k;
    k->SetKeepPixelFormat(true);
    k->AssignFromHandle(source.get());
    EXPECT_EQ(k->GetPixelFormat(), pf24bit);
    EXPECT_EQ(Pixel(*k.P, 0, 0), RGB(60, 50, 40));
}

TEST_F(KivGdiBitmapTest, AssignFromGdiBitmapAndBitmap) {
    TRef src;
    src->SetSize(3, 2, false, pf32bit);
    SetPixel(src->GetDC(), 2, 1, RGB(9, 8, 7));
    TRef dst;
    dst->Assign(src.P);
    EXPECT_EQ(dst->GetPixelFormat(), pf32bit);
    EXPECT_EQ(Pixel(*dst.P, 2, 1), RGB(9, 8, 7));
    TRef keep;
    keep->SetKeepPixelFormat(true);
    keep->Assign(src.P);
    EXPECT_EQ(keep->GetPixelFormat(), pf24bit);
    EXPECT_EQ(Pixel(*keep.P, 2, 1), RGB(9, 8, 7));
    TBitmap vcl;
    vcl.SetPixelFormat(pf16bit);
    vcl.SetSize(2, 2);
    SetPixel(vcl.GetCanvas().GetHandle(), 1, 0, RGB(255, 0, 0));
    TRef fromVcl;
    fromVcl->Assign(&vcl);
    EXPECT_EQ(fromVcl->GetPixelFormat(), pf16bit);
    EXPECT_EQ(Pixel(*fromVcl.P, 1, 0), RGB(255, 0, 0));
    // nil and Self change nothing; other classes raise the conversion error.
    dst->Assign(nullptr);
    dst->Assign(dst.P);
    EXPECT_EQ(Pixel(*dst.P, 2, 1), RGB(9, 8, 7));
    TPersistent other;
    EXPECT_THROW(dst->Assign(&other), EConvertError);
}

TEST_F(KivGdiBitmapTest, FillAndFrameThroughTheSharedBrush) {
    TRef b;
    b->SetSize(10, 8, false, pf24bit);
    b->FillRect(TRect{0, 0, 10, 8}, 0xFF000000 | RGB(1, 1, 1));  // top byte ignored
    EXPECT_EQ(Pixel(*b.P, 5, 5), RGB(1, 1, 1));
    b->FrameRect(TRect{1, 1, 9, 7}, 1, 1, RGB(200, 0, 0));
    EXPECT_EQ(Pixel(*b.P, 1, 1), RGB(200, 0, 0));
    EXPECT_EQ(Pixel(*b.P, 8, 6), RGB(200, 0, 0));
    EXPECT_EQ(Pixel(*b.P, 2, 2), RGB(1, 1, 1));
    EXPECT_EQ(Pixel(*b.P, 0, 0), RGB(1, 1, 1));
    b->FillRect(TRect{0, 0, 10, 8}, 0);
    b->FrameRect(TRect{0, 0, 10, 8}, 3, 2, RGB(0, 0, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            bool band = x < 3 || x >= 7 || y < 2 || y >= 6;
            EXPECT_EQ(Pixel(*b.P, x, y), band ? RGB(0, 0, 255) : 0u) << x << "," << y;
        }
}

TEST_F(KivGdiBitmapTest, RotateKeepsTheSize) {
    TRef b;
    b->SetSize(2, 2, false, pf24bit);
    HDC dc = b->GetDC();
    SetPixel(dc, 0, 0, RGB(1, 0, 0));
    SetPixel(dc, 1, 0, RGB(2, 0, 0));
    SetPixel(dc, 0, 1, RGB(3, 0, 0));
    SetPixel(dc, 1, 1, RGB(4, 0, 0));
    auto grid = [&] {
        return std::vector<COLORREF>{Pixel(*b.P, 0, 0), Pixel(*b.P, 1, 0), Pixel(*b.P, 0, 1),
                                     Pixel(*b.P, 1, 1)};
    };
    b->Rotate(4);
    EXPECT_THAT(grid(), ::testing::ElementsAre(1u, 2u, 3u, 4u));
    b->Rotate(2);  // diagonals swap
    EXPECT_THAT(grid(), ::testing::ElementsAre(4u, 3u, 2u, 1u));
    b->Rotate(2);
    b->Rotate(1);  // (x, y) -> (H - 1 - y, x)
    EXPECT_THAT(grid(), ::testing::ElementsAre(3u, 1u, 4u, 2u));
    b->Rotate(3);
    EXPECT_THAT(grid(), ::testing::ElementsAre(1u, 2u, 3u, 4u));
    // A 3 x 1 image keeps 3 x 1 and drops what falls outside.
    TRef wide;
    wide->SetSize(3, 1, false, pf24bit);
    SetPixel(wide->GetDC(), 0, 0, RGB(7, 7, 7));
    wide->Rotate(1);
    EXPECT_EQ(wide->GetWidth(), 3);
    EXPECT_EQ(wide->GetHeight(), 1);
    EXPECT_EQ(Pixel(*wide.P, 0, 0), RGB(7, 7, 7));  // (0,0) -> (0,0)
}

TEST_F(KivGdiBitmapTest, FileRoundTripAndRefusal) {
    TRef b;
    b->SetSize(5, 3, false, pf24bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) SetPixel(b->GetDC(), x, y, RGB(x * 40, y * 60, 7));
    std::string path = Root() + "/pic.bmp";
    b->SaveToFile(path);
    TRef loaded;
    loaded->LoadFromFile(path);
    EXPECT_EQ(loaded->GetWidth(), 5);
    EXPECT_EQ(loaded->GetHeight(), 3);
    EXPECT_EQ(loaded->GetPixelFormat(), pf24bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(*loaded.P, x, y), RGB(x * 40, y * 60, 7));
    // An 8-bit image keeps its own colour table through save and load.
    TRef eight;
    eight->SetSize(2, 1, false, pf8bit);
    RGBQUAD colors[2] = {{11, 22, 33, 0}, {44, 55, 66, 0}};
    SetDIBColorTable(eight->GetDC(), 0, 2, colors);
    std::memcpy(eight->GetColorTable(), colors, sizeof colors);
    eight->GetHandle()->Row(0)[1] = 1;
    eight->SaveToFile(Root() + "/eight.bmp");
    TRef eightBack;
    eightBack->LoadFromFile(Root() + "/eight.bmp");
    EXPECT_EQ(eightBack->GetPixelFormat(), pf8bit);
    EXPECT_EQ(Pixel(*eightBack.P, 1, 0), RGB(66, 55, 44));

    KivTestSupport::WriteFile(Root() + "/bad.bmp", "BM this is not a bitmap at all");
    TRef bad;
    EXPECT_THROW(bad->LoadFromFile(Root() + "/bad.bmp"), EInvalidGraphic);
    EXPECT_THROW(bad->LoadFromFile(Root() + "/missing.bmp"), EFOpenError);
}

TEST_F(KivGdiBitmapTest, PixelFormatBitsAndScreen) {
    EXPECT_EQ(BitsToPixelFormat(1), pf1bit);
    EXPECT_EQ(BitsToPixelFormat(16), pf16bit);
    EXPECT_EQ(BitsToPixelFormat(32), pf32bit);
    EXPECT_EQ(BitsToPixelFormat(15), pfDevice);
    EXPECT_EQ(PixelFormatToBits(pf15bit), 16);
    EXPECT_EQ(PixelFormatToBits(pfCustom), 0);
    EXPECT_EQ(ScreenPixelFormat(), pf24bit);
    ASSERT_TRUE(SetScreenBitsPerPixel(32));
    EXPECT_EQ(ScreenPixelFormat(), pf32bit);
    TRef device;
    device->SetSize(2, 2, false, pfDevice);
    EXPECT_EQ(device->GetHandle()->BitCount(), 32);
    SetScreenBitsPerPixel(24);
}

TEST_F(KivGdiBitmapTest, GlobalsAndShutDown) {
    // TrackMouseEvent: the replacement until the window backend installs one.
    TTrackMouseEventRecord record;
    EXPECT_FALSE(KivTrackMouseEvent(&record));
    EXPECT_EQ(GetLastError(), 0xFFFFFFFFu);
    SetTrackMouseEventProc([](TTrackMouseEventRecord*) { return true; });
    EXPECT_TRUE(KivTrackMouseEvent(&record));
    SetTrackMouseEventProc(nullptr);

    EXPECT_EQ(StockMemoryBitmap()->GetData(), nullptr);
    EXPECT_EQ(MeasureBitmap()->GetWidth(), 1);
    EXPECT_EQ(MeasureBitmap()->GetPixelFormat(), pf24bit);
    ASSERT_NE(SharedBrush(), nullptr);

    // A node still sharing the stock storage at shut-down is reported.
    TKivMemoryBitmapRef stock = StockMemoryBitmap();
    m_Lines.clear();
    // Another thread holds GdiLock until shut-down has begun (its first line):
    // shut-down waits for it, so it ends only after the holder let go.
    std::atomic<bool> held{false}, begun{false}, released{false};
    SetDebugSink([&](const std::string& line) {
        m_Lines.push_back(line);
        if (line == "KivBitmap.Finalization")
            begun = true;
    });
    std::thread holder([&] {
        TKivGdiLockGuard lock;
        held = true;
        KivTestSupport::WaitUntil([&] { return begun.load(); });
        released = true;
    });
    while (!held) std::this_thread::yield();
    KivBitmapFinalization();
    EXPECT_TRUE(released);
    holder.join();
    SetDebugSink([this](const std::string& line) { m_Lines.push_back(line); });
    EXPECT_THAT(m_Lines, ::testing::ElementsAre(
                             "KivBitmap.Finalization",
                             "KivBitmap.Finalization: StockMemoryBitmap.RefCount is 2 it should be 1"));
    EXPECT_FALSE(KivBitmapInitialized());
    EXPECT_EQ(stock->GetRefCount(), 1);  // the node's reference lives on
    stock.reset();
    // Used again, the unit starts again.
    m_Lines.clear();
    EXPECT_NE(StockMemoryBitmap(), nullptr);
    EXPECT_THAT(m_Lines, ::testing::Contains("KivBitmap.Initialization"));
    EXPECT_EQ(StockMemoryBitmap()->GetRefCount(), 1);
    m_Lines.clear();
    KivBitmapFinalization();
    EXPECT_THAT(m_Lines, ::testing::ElementsAre("KivBitmap.Finalization"));
}

TEST_F(KivGdiBitmapTest, BlitUnitLinesAndTable) {
    ASSERT_NE(GetBlitRoutines(uint8_t(pf24bit)), nullptr);
    m_Lines.clear();
    KivBitmapBltFinalization();
    EXPECT_THAT(m_Lines, ::testing::ElementsAre("KivBitmapBlt.Finalization"));
    EXPECT_EQ(GetBlitRoutines(uint8_t(pf24bit)), nullptr);
    KivBitmapBltInitialization();
    EXPECT_THAT(m_Lines, ::testing::Contains("KivBitmapBlt.Initialization"));
    EXPECT_NE(GetBlitRoutines(uint8_t(pf24bit)), nullptr);
}

}  // namespace
