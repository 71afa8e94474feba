// BMP files: round trips of every depth, the header variants, and refusal of
// malformed input before anything is trusted.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/Bitmap.h"
#include "Platform/Gdi/BmpFile.h"
#include "Platform/Gdi/Gdi.h"

using namespace Platform::Gdi;

namespace {

class BmpFileTest : public KivTest {};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A file with a 40-byte header (or the size given) and the fields given; the
// pixel bytes follow the table.
struct TBmpFields {
    uint32_t HeaderSize = 40;
    int32_t Width = 2;
    int32_t Height = 2;
    uint16_t Planes = 1;
    uint16_t Bits = 24;
    uint32_t Compression = BI_RGB;
    uint32_t ClrUsed = 0;
    std::vector<RGBQUAD> Table;
    std::vector<uint32_t> Masks;  // written after a 40-byte header
    std::vector<uint8_t> Pixels;
    int64_t OffBits = -1;  // -1: computed
};

std::vector<uint8_t> Build(const TBmpFields& s) {
    std::vector<uint8_t> out;
    uint32_t off = 14 + s.HeaderSize + uint32_t(s.Masks.size()) * 4 + uint32_t(s.Table.size()) * 4;
    out.push_back('B');
    out.push_back('M');
    Put32(out, off + uint32_t(s.Pixels.size()));
    Put32(out, 0);
    Put32(out, s.OffBits < 0 ? off : uint32_t(s.OffBits));
    Put32(out, s.HeaderSize);
    Put32(out, uint32_t(s.Width));
    Put32(out, uint32_t(s.Height));
    Put16(out, s.Planes);
    Put16(out, s.Bits);
    Put32(out, s.Compression);
    Put32(out, uint32_t(s.Pixels.size()));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, s.ClrUsed);
    Put32(out, 0);
    while (out.size() < 14 + s.HeaderSize) out.push_back(0);
    for (uint32_t m : s.Masks) Put32(out, m);
    for (const RGBQUAD& q : s.Table) {
        out.push_back(q.rgbBlue);
        out.push_back(q.rgbGreen);
        out.push_back(q.rgbRed);
        out.push_back(0);
    }
    out.insert(out.end(), s.Pixels.begin(), s.Pixels.end());
    return out;
}

HBITMAP Read(const std::vector<uint8_t>& bytes, std::string& error) {
    return ReadBmp(bytes.data(), bytes.size(), error);
}

COLORREF PixelOf(HBITMAP b, int x, int y) {
    return ColorRefFromQuad(DecodePixel(*b, x, y));
}

TEST_F(BmpFileTest, EveryDepthRoundTripsThroughBytesAndFiles) {
    std::mt19937 rng(7);
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = 11;
        info.bmiHeader.biHeight = 5;
        info.bmiHeader.biBitCount = uint16_t(bits);
        if (bits <= 8) {
            info.bmiHeader.biClrUsed = 1u << bits;
            for (uint32_t i = 0; i < (1u << bits); ++i)
                info.bmiColors[i] = RGBQUAD{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
        }
        TUniqueBitmap original(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0));
        ASSERT_TRUE(original);
        for (size_t i = 0; i < original->ImageSize(); ++i) original->Bits()[i] = uint8_t(rng());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteBmp(original.get(), bytes));
        EXPECT_EQ(bytes.size(), 14 + 40 + original->ColorTable().size() * 4 + original->ImageSize());
        std::string error;
        TUniqueBitmap back(Read(bytes, error));
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->BitCount(), bits);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(PixelOf(back.get(), x, y), PixelOf(original.get(), x, y)) << bits;

        std::string path = Root() + "/d" + std::to_string(bits) + ".bmp";
        ASSERT_TRUE(SaveBmpFile(path, original.get(), error)) << error;
        EXPECT_FALSE(KivTestSupport::FileExists(path + ".tmp"));
        TUniqueBitmap loaded(
            LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_TRUE(loaded);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(PixelOf(loaded.get(), x, y), PixelOf(original.get(), x, y)) << bits;
    }
}

TEST_F(BmpFileTest, HeaderVariants) {
    std::string error;
    // Top-down rows come out bottom-up.
    TBmpFields top;
    top.Height = -2;
    top.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    TUniqueBitmap b(Read(Build(top), error));
    ASSERT_TRUE(b) << error;
    EXPECT_FALSE(b->TopDown());
    EXPECT_EQ(PixelOf(b.get(), 0, 0), RGB(3, 2, 1));
    EXPECT_EQ(PixelOf(b.get(), 1, 1), RGB(12, 11, 10));
    // The last row may lack its padding.
    top.Pixels.resize(14);
    EXPECT_TRUE(TUniqueBitmap(Read(Build(top), error))) << error;

    // 5-6-5 bit fields are converted to 24 bits.
    TBmpFields f565;
    f565.Width = 1;
    f565.Height = 1;
    f565.Bits = 16;
    f565.Compression = BI_BITFIELDS;
    f565.Masks = {0xF800, 0x07E0, 0x001F};
    f565.Pixels = {0xE0, 0x07, 0, 0};  // pure green
    TUniqueBitmap g(Read(Build(f565), error));
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(g->BitCount(), 24);
    EXPECT_EQ(PixelOf(g.get(), 0, 0), RGB(0, 255, 0));
    // Standard 8-8-8 masks in a 32-bit file stay 32-bit; masks inside a V4 header.
    TBmpFields v4;
    v4.HeaderSize = 108;
    v4.Width = 1;
    v4.Height = 1;
    v4.Bits = 32;
    v4.Compression = BI_BITFIELDS;
    std::vector<uint8_t> bytes = Build(v4);
    std::vector<uint8_t> pixel = {0x30, 0x20, 0x10, 0xFF};
    bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
    std::memcpy(bytes.data() + 14 + 40, masks, 12);
    TUniqueBitmap v(Read(bytes, error));
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(v->BitCount(), 32);
    EXPECT_EQ(PixelOf(v.get(), 0, 0), RGB(0x10, 0x20, 0x30));

    // A core header with a three-byte colour table.
    std::vector<uint8_t> core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put32(core, 12);
    Put16(core, 2);
    Put16(core, 1);
    Put16(core, 1);
    Put16(core, 1);
    core.insert(core.end(), {0, 0, 0, 0x10, 0x20, 0x30});
    core.insert(core.end(), {0x40, 0, 0, 0});  // pixels 0, 1
    TUniqueBitmap c(Read(core, error));
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(PixelOf(c.get(), 1, 0), RGB(0x30, 0x20, 0x10));
}

TEST_F(BmpFileTest, MalformedFilesAreRefused) {
    struct Case {
        const char* Name;
        std::function<void(TBmpFields&)> Change;
    } cases[] = {
        {"header size 41", [](TBmpFields& s) { s.HeaderSize = 41; }},
        {"width 0", [](TBmpFields& s) { s.Width = 0; }},
        {"negative width", [](TBmpFields& s) { s.Width = -2; }},
        {"huge width", [](TBmpFields& s) { s.Width = 0x7FFFFFFF; }},
        {"huge height", [](TBmpFields& s) { s.Height = 40000; }},
        {"lowest height", [](TBmpFields& s) { s.Height = INT32_MIN; }},
        {"height 0", [](TBmpFields& s) { s.Height = 0; }},
        {"planes 0", [](TBmpFields& s) { s.Planes = 0; }},
        {"bit count 3", [](TBmpFields& s) { s.Bits = 3; }},
        {"run-length run past its line",
         [](TBmpFields& s) {
             s.Compression = BI_RLE8;
             s.Bits = 8;
         }},
        {"embedded jpeg", [](TBmpFields& s) { s.Compression = 4; }},
        {"too many colours",
         [](TBmpFields& s) {
             s.Bits = 8;
             s.ClrUsed = 300;
         }},
        {"truncated table",
         [](TBmpFields& s) {
             s.Bits = 8;
             s.ClrUsed = 200;
             s.Pixels.clear();
         }},
        {"truncated pixels", [](TBmpFields& s) { s.Pixels.resize(10); }},
        {"area beyond the file",
         [](TBmpFields& s) {
             s.Width = 30000;
             s.Height = 30000;
         }},
        {"offset past the end", [](TBmpFields& s) { s.OffBits = 100000; }},
        {"offset inside the header", [](TBmpFields& s) { s.OffBits = 20; }},
        {"bit fields on 24 bits",
         [](TBmpFields& s) {
             s.Compression = BI_BITFIELDS;
             s.Masks = {0xFF, 0xFF00, 0xFF0000};
         }},
        {"zero mask",
         [](TBmpFields& s) {
             s.Bits = 32;
             s.Compression = BI_BITFIELDS;
             s.Masks = {0, 0xFF00, 0xFF};
         }},
        {"split mask",
         [](TBmpFields& s) {
             s.Bits = 32;
             s.Compression = BI_BITFIELDS;
             s.Masks = {0xF0F000, 0xF00, 0xFF};
         }},
        {"overlapping masks",
         [](TBmpFields& s) {
             s.Bits = 32;
             s.Compression = BI_BITFIELDS;
             s.Masks = {0xFFFF00, 0xFF00, 0xFF};
         }},
        {"mask outside 16 bits",
         [](TBmpFields& s) {
             s.Bits = 16;
             s.Compression = BI_BITFIELDS;
             s.Masks = {0x1F0000, 0x3E0, 0x1F};
         }},
    };
    for (const Case& c : cases) {
        TBmpFields fields;
        fields.Pixels.assign(16, 0x55);
        c.Change(fields);
        std::vector<uint8_t> bytes = Build(fields);
        std::string error;
        SetLastError(0);
        HBITMAP b = Read(bytes, error);
        EXPECT_EQ(b, nullptr) << c.Name;
        if (b)
            DeleteObject(b);
        EXPECT_FALSE(error.empty()) << c.Name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.Name;
    }
    std::string error;
    std::vector<uint8_t> tiny = {'B', 'M', 1};
    EXPECT_EQ(Read(tiny, error), nullptr);
    std::vector<uint8_t> magic = Build(TBmpFields{});
    magic[0] = 'P';
    EXPECT_EQ(Read(magic, error), nullptr);
    // Every cut of a valid file is refused, never read past.
    TBmpFields good;
    good.Bits = 8;
    good.Table.assign(4, RGBQUAD{1, 2, 3, 0});
    good.ClrUsed = 4;
    good.Pixels.assign(8, 1);
    std::vector<uint8_t> full = Build(good);
    TUniqueBitmap whole(Read(full, error));
    ASSERT_TRUE(whole) << error;
    for (size_t n = 0; n + 2 < full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        EXPECT_EQ(Read(cut, error), nullptr) << n;
    }
}

// The palette index of a pixel of a 4- or 8-bit bitmap (y from the top).
int IndexAt(HBITMAP b, int x, int y) {
    const uint8_t* row = b->Row(y);
    return b->BitCount() == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
}

TBmpFields RleFields(int bits, int width, int height, std::vector<uint8_t> code) {
    TBmpFields f;
    f.Bits = uint16_t(bits);
    f.Compression = bits == 8 ? BI_RLE8 : BI_RLE4;
    f.Width = width;
    f.Height = height;
    f.Table.resize(bits == 8 ? 256 : 16);
    f.ClrUsed = uint32_t(f.Table.size());
    f.Pixels = std::move(code);
    return f;
}

// Lines from the top; '.' is a pixel the code skipped (index 0).
std::vector<std::string> Lines(HBITMAP b) {
    static const char digits[] = ".123456789ABCDEF";
    std::vector<std::string> lines;
    for (int y = 0; y < b->Height(); ++y) {
        std::string line;
        for (int x = 0; x < b->Width(); ++x) {
            int index = IndexAt(b, x, y);
            line += index < 16 ? digits[index] : '#';
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(BmpFileTest, RunLengthBitmapsAreReadRunByRun) {
    std::string error;
    // 8 bits, 5 x 3, bottom line first: a run and a literal of three (padded);
    // a run and a jump right and up over the middle line; a run after the jump.
    TUniqueBitmap rle8(
        Read(Build(RleFields(8, 5, 3, {2, 7, 0, 3, 1, 2, 3, 0,  // run of 7, literal 1 2 3 + pad
                                       0, 0,                    // end of line
                                       1, 9, 0, 2, 2, 1,        // run, jump 2 right 1 up
                                       2, 5, 0, 1})),           // run, end of bitmap
             error));
    ASSERT_TRUE(rle8) << error;
    EXPECT_EQ(rle8->BitCount(), 8);
    EXPECT_EQ(Lines(rle8.get()), (std::vector<std::string>{"...55", "9....", "77123"}));

    // 4 bits, 7 x 2: runs alternate the two nibbles; an odd literal of 3.
    TUniqueBitmap rle4(Read(Build(RleFields(4, 7, 2,
                                            {5, 0x12, 0, 0,     // 1 2 1 2 1
                                             0, 3, 0xAB, 0xC0,  // literal A B C, two bytes (even)
                                             4, 0x3F, 0, 1})),  // 3 F 3 F
                            error));
    ASSERT_TRUE(rle4) << error;
    EXPECT_EQ(rle4->BitCount(), 4);
    EXPECT_EQ(Lines(rle4.get()), (std::vector<std::string>{"ABC3F3F", "12121.."}));

    // Without an end-of-bitmap code the data's end ends the bitmap.
    TUniqueBitmap open(Read(Build(RleFields(8, 2, 2, {2, 4})), error));
    ASSERT_TRUE(open) << error;
    EXPECT_EQ(Lines(open.get()), (std::vector<std::string>{"..", "44"}));
}

TEST_F(BmpFileTest, BadRunLengthCodeIsRefusedNeverWrittenOutside) {
    const struct {
        const char* Name;
        TBmpFields Fields;
    } cases[] = {
        {"run past the line", RleFields(8, 4, 2, {5, 1, 0, 1})},
        {"run of four bits past the line", RleFields(4, 3, 1, {4, 0x11, 0, 1})},
        {"literal past the line", RleFields(8, 4, 2, {2, 1, 0, 3, 1, 2, 3, 0, 0, 1})},
        {"jump past the line", RleFields(8, 4, 2, {0, 2, 5, 0, 0, 1})},
        {"jump past the top", RleFields(8, 4, 2, {0, 2, 0, 3, 0, 1})},
        {"lines past the top", RleFields(8, 4, 2, {0, 0, 0, 0, 0, 0, 0, 1})},
        {"run above the top", RleFields(8, 4, 1, {0, 0, 1, 1})},
        {"truncated literal", RleFields(8, 8, 1, {0, 6, 1, 2, 3})},
        {"truncated jump", RleFields(8, 4, 2, {0, 2, 1})},
        {"odd byte at the end", RleFields(8, 4, 2, {1, 1, 0})},
    };
    for (const auto& c : cases) {
        std::string error;
        TUniqueBitmap b(Read(Build(c.Fields), error));
        EXPECT_FALSE(b) << c.Name;
        EXPECT_FALSE(error.empty()) << c.Name;
    }
    std::string error;
    TBmpFields topDown = RleFields(8, 2, -2, {2, 1, 0, 1});
    EXPECT_FALSE(TUniqueBitmap(Read(Build(topDown), error)));
    TBmpFields wrongBits = RleFields(8, 2, 2, {2, 1, 0, 1});
    wrongBits.Bits = 4;
    wrongBits.Table.resize(16);
    wrongBits.ClrUsed = 16;
    EXPECT_FALSE(TUniqueBitmap(Read(Build(wrongBits), error)));
    // A coded size (biSizeImage) beyond the file.
    std::vector<uint8_t> bytes = Build(RleFields(8, 2, 2, {2, 1, 0, 1}));
    bytes[14 + 20] = 0xFF;
    EXPECT_FALSE(TUniqueBitmap(Read(bytes, error)));

    // Every cut of a good file is refused or read whole, never read past.
    std::vector<uint8_t> full = Build(RleFields(4, 7, 2, {5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 4, 0x3F, 0, 1}));
    for (size_t n = 0; n < full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        TUniqueBitmap b(Read(cut, error));
        if (b) {
            EXPECT_EQ(b->Width(), 7);
        }
    }
}

TEST_F(BmpFileTest, LoadImageAndFileErrors) {
    std::string error;
    EXPECT_EQ(LoadBmpFile(Root() + "/none.bmp", error), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(LoadImageA(nullptr, "x.bmp", IMAGE_BITMAP, 0, 0, 0), nullptr);  // only files
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    TUniqueBitmap b(CreateCompatibleBitmap(nullptr, 2, 2));
    EXPECT_FALSE(SaveBmpFile(Root() + "/no/such/folder/x.bmp", b.get(), error));
    EXPECT_FALSE(KivTestSupport::FileExists(Root() + "/no/such/folder/x.bmp.tmp"));
}

TEST_F(BmpFileTest, SavingNeverWritesThroughALinkAndLoadingNeverWaitsOnAFifo) {
    const std::string victim = Root() + "/victim";
    const std::string path = Root() + "/x.bmp";
    KivTestSupport::WriteFile(victim, "precious");
    std::filesystem::create_symlink(victim, path + ".tmp");
    std::filesystem::create_symlink(victim, path + ".kivfirst0.tmp");
    Platform::SetTempNameSource([n = 0]() mutable { return "first" + std::to_string(n++); });
    TUniqueBitmap b(CreateCompatibleBitmap(nullptr, 2, 2));
    std::string error;
    EXPECT_TRUE(SaveBmpFile(path, b.get(), error)) << error;
    Platform::SetTempNameSource({});
    EXPECT_EQ(KivTestSupport::ReadFile(victim), "precious");
    EXPECT_TRUE(TUniqueBitmap(LoadBmpFile(path, error))) << error;

    const std::string fifo = Root() + "/pipe.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LoadBmpFile(fifo, error), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(BmpFileTest, TBitmapKeepsPixelsAcrossSizeAndFormat) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.GetEmpty());
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    HDC dc = bitmap.GetCanvas().GetHandle();
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 2, 1, RGB(0, 0, 255));
    bitmap.SetPixelFormat(pf32bit);
    EXPECT_EQ(GetPixel(bitmap.GetCanvas().GetHandle(), 0, 0), RGB(255, 0, 0));
    bitmap.SetWidth(5);
    EXPECT_EQ(GetPixel(bitmap.GetCanvas().GetHandle(), 2, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(bitmap.GetCanvas().GetHandle(), 4, 1), 0u);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 255);  // red byte of pixel 0
    EXPECT_THROW(bitmap.ScanLine(2), EInvalidGraphic);
    bitmap.GetCanvas().GetBrush().SetColor(RGB(1, 2, 3));
    bitmap.GetCanvas().FillRect(RECT{0, 0, 1, 1});
    EXPECT_EQ(GetPixel(bitmap.GetCanvas().GetHandle(), 0, 0), RGB(1, 2, 3));

    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    stream.SetPosition(0);
    TBitmap copy;
    copy.LoadFromStream(stream);
    EXPECT_EQ(copy.GetWidth(), 5);
    EXPECT_EQ(copy.GetPixelFormat(), pf32bit);
    EXPECT_EQ(GetPixel(copy.GetCanvas().GetHandle(), 2, 1), RGB(0, 0, 255));
    TBitmap assigned;
    assigned.Assign(&copy);
    EXPECT_EQ(GetPixel(assigned.GetCanvas().GetHandle(), 0, 0), RGB(1, 2, 3));
    bitmap.SetHeight(0);
    EXPECT_TRUE(bitmap.GetEmpty());
    assigned.Assign(nullptr);
    EXPECT_TRUE(assigned.GetEmpty());

    TMemoryStream junk;
    junk.WriteBuffer("BMxx", 4);
    junk.SetPosition(0);
    EXPECT_THROW(copy.LoadFromStream(junk), EInvalidGraphic);
    EXPECT_THROW(copy.LoadFromFile(Root() + "/none.bmp"), EFOpenError);
}

}  // namespace
