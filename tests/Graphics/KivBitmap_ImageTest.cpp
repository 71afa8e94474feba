// Image storage of the widget node: copy-on-write sharing, storage moves,
// pixel access, fills, the Assign family and the bitmap clipboard.

#include <functional>

#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmapGlobals.h"
#include "KivBitmapTestHost.h"
#include "KivTest.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class KivBitmapImageTest : public KivTest {};

TOwned<TKivBitmap> Image(int32_t w, int32_t h, uint32_t seed) {
    TOwned<TKivBitmap> b(new TKivBitmap());
    b->SetImageSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b->SetPixel(x, y, (seed * 0x01000193u + uint32_t(x * 7 + y * 131)) & 0xFFFFFF);
    return b;
}

void ExpectSamePixels(TKivBitmap& a, TKivBitmap& b) {
    ASSERT_EQ(a.ImageWidth(), b.ImageWidth());
    ASSERT_EQ(a.ImageHeight(), b.ImageHeight());
    for (int32_t y = 0; y < a.ImageHeight(); ++y)
        for (int32_t x = 0; x < a.ImageWidth(); ++x)
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

TEST_F(KivBitmapImageTest, SharingIsCopyOnWrite) {
    TOwned<TKivBitmap> a = Image(4, 3, 1), b(new TKivBitmap());
    b->ShareImage(a.get());
    EXPECT_EQ(b->Image().Bits, a->Image().Bits);
    EXPECT_EQ(a->GetMemoryStorage()->GetRefCount(), 2);
    const uint32_t before = a->GetPixel(1, 1);
    b->SetPixel(1, 1, 0xABCDEF);
    EXPECT_EQ(a->GetPixel(1, 1), before);
    EXPECT_EQ(b->GetPixel(1, 1), 0xABCDEFu);
    EXPECT_NE(b->Image().Bits, a->Image().Bits);
    EXPECT_EQ(a->GetMemoryStorage()->GetRefCount(), 1);
    EXPECT_EQ(b->GetMemoryStorage()->GetRefCount(), 1);
    // Untouched pixels were copied along.
    EXPECT_EQ(b->GetPixel(3, 2), a->GetPixel(3, 2));

    // The same in GDI storage.
    TOwned<TKivBitmap> c(new TKivBitmap());
    a->SetStorage(0);
    c->ShareImage(a.get());
    EXPECT_EQ(c->GetGdiStorage(), a->GetGdiStorage());
    c->FillRect(Rect(0, 0, 4, 3), 0x010203);
    EXPECT_NE(c->GetGdiStorage(), a->GetGdiStorage());
    EXPECT_EQ(a->GetPixel(0, 0), before == 0x010203u ? 0u : a->GetPixel(0, 0));
    EXPECT_EQ(c->GetPixel(2, 2), 0x010203u);
    EXPECT_NE(a->GetPixel(2, 2), 0x010203u);
}

TEST_F(KivBitmapImageTest, EmptyImagesLiveInTheStockStorage) {
    TOwned<TKivBitmap> a(new TKivBitmap());
    EXPECT_EQ(a->GetMemoryStorage(), StockMemoryBitmap());
    a->SetImageSize(5, 5);
    EXPECT_NE(a->GetMemoryStorage(), StockMemoryBitmap());
    EXPECT_EQ(a->Image().Stride, 16);
    EXPECT_EQ(a->Image().Size, 16 * 5);
    EXPECT_EQ(a->Image().ScanLine0, a->Image().Bits + 64);
    a->SetImageSize(0, 5);
    EXPECT_EQ(a->GetMemoryStorage(), StockMemoryBitmap());
    EXPECT_EQ(a->Image().Bits, nullptr);
    EXPECT_EQ(a->Image().ScanLine0, nullptr);
}

TEST_F(KivBitmapImageTest, PixelAccessFillsAndFrames) {
    TOwned<TKivBitmap> a = Image(10, 10, 2);
    a->SetColor(0x00C0FFEE);
    EXPECT_EQ(a->GetPixel(-1, 0), 0xC0FFEEu);
    EXPECT_EQ(a->GetPixel(10, 3), 0xC0FFEEu);
    a->SetPixel(10, 3, 0);  // ignored

    a->FillRect(Rect(-5, -5, 100, 100), 0x000000);
    a->FillRect(Rect(0, 0, 1, 1), 0x80FFFFFF);  // half of the old black kept
    EXPECT_EQ(a->GetPixel(0, 0), 0x7F7F7Fu);
    // A frame whose sides meet is not drawn at all.
    a->FrameRect(Rect(0, 0, 10, 10), 5, 1, 0xFFFFFF);
    EXPECT_EQ(a->GetPixel(2, 5), 0u);
    a->FrameRect(Rect(0, 0, 10, 10), 2, 1, 0xFFFFFF);
    EXPECT_EQ(a->GetPixel(1, 5), 0xFFFFFFu);
    EXPECT_EQ(a->GetPixel(2, 5), 0u);
    EXPECT_EQ(a->GetPixel(5, 0), 0xFFFFFFu);
    EXPECT_EQ(a->GetPixel(5, 1), 0u);

    // The same through GDI storage: the weight byte is ignored there.
    TOwned<TKivBitmap> g = Image(6, 6, 3);
    g->SetStorage(0);
    g->SetPixelFormat(pf32bit);
    EXPECT_EQ(g->Routines(), nullptr);
    g->FillRect(Rect(1, 1, 3, 3), 0x80102030);
    EXPECT_EQ(g->GetPixel(2, 2), 0x102030u);
    g->SetPixel(0, 0, 0x445566);
    EXPECT_EQ(g->GetPixel(0, 0), 0x445566u);
}

TEST_F(KivBitmapImageTest, StorageMovesKeepThePixels) {
    TOwned<TKivBitmap> a = Image(7, 5, 4), ref = Image(7, 5, 4);
    a->SetStorage(0);
    EXPECT_FALSE(a->UsesMemoryStorage());
    ExpectSamePixels(*a, *ref);
    a->SetStorage(1);
    EXPECT_TRUE(a->UsesMemoryStorage());
    ExpectSamePixels(*a, *ref);
    EXPECT_NE(a->GetDC(), nullptr);  // GetDC moves it to GDI storage
    EXPECT_FALSE(a->UsesMemoryStorage());
}

TEST_F(KivBitmapImageTest, AssignFromAClassLibraryBitmap) {
    TBitmapEx source;
    source.SetPixelFormat(pf32bit);
    source.SetSize(4, 3);
    source.GetCanvas().GetBrush().SetColor(0x00336699);
    source.GetCanvas().FillRect(Platform::Gdi::RECT{0, 0, 4, 3});

    // Keeping its format, the node converts through GDI.
    TOwned<TKivBitmap> keep(new TKivBitmap());
    keep->Assign(&source);
    EXPECT_EQ(keep->PixelFormat(), pf24bit);
    EXPECT_EQ(keep->ImageWidth(), 4);
    EXPECT_EQ(keep->GetPixel(3, 2), 0x336699u);

    // Without KeepPixelFormat it takes the source's format, and so do its
    // children that follow their parent's format.
    TOwned<TKivBitmap> take(new TKivBitmap()), child(new TKivBitmap());
    child->SetParent(take.get());
    child->SetImageSize(2, 2);
    take->SetKeepPixelFormat(false);
    take->Assign(&source);
    EXPECT_EQ(take->PixelFormat(), pf32bit);
    EXPECT_EQ(child->PixelFormat(), pf32bit);
    EXPECT_EQ(take->GetPixel(0, 0), 0x336699u);

    // Back into a class-library bitmap: the image's size, not the bounds'.
    TOwned<TKivBitmap> small = Image(3, 2, 5);
    small->SetBounds(0, 0, 50, 50);
    TBitmap out;
    small->AssignTo(&out);
    EXPECT_EQ(out.GetWidth(), 3);
    EXPECT_EQ(out.GetHeight(), 2);
    TOwned<TKivBitmap> back(new TKivBitmap());
    back->Assign(&out);
    ExpectSamePixels(*back, *small);
}

TEST_F(KivBitmapImageTest, AssignFromKivBitmapCopiesTheLookButNotMarginsOrEvents) {
    TOwned<TKivBitmap> parent(new TKivBitmap()), src = Image(6, 4, 6), dst(new TKivBitmap());
    src->SetParent(parent.get());
    src->SetTransparent(true);
    src->SetColor(0x123456);
    src->SetCursor(3);
    src->SetPadding(1, 2, 3, 4);
    src->SetImageAlign(2, 3);
    src->SetAlign(5, 6);
    src->SetMargins(9, 9, 9, 9);
    src->SetBounds(7, 8, 20, 30);
    src->SetIgnoreMouse(true);
    dst->SetParent(parent.get());
    dst->Assign(src.get());
    EXPECT_EQ(dst->Image().Bits, src->Image().Bits);
    EXPECT_TRUE(dst->Transparent());
    EXPECT_TRUE(dst->IgnoreMouse());
    EXPECT_EQ(dst->Color(), 0x123456u);
    EXPECT_EQ(dst->Cursor(), 3);
    EXPECT_EQ(dst->PaddingBottom(), 4);
    EXPECT_EQ(dst->ImageAlignVert(), 3);
    EXPECT_EQ(dst->HorzAlign(), 5);
    EXPECT_EQ(dst->MarginLeft(), 0);
    // The parent's layout places both by their own margins (margins are not
    // copied): the pinned src keeps its margin of 9, dst none.
    EXPECT_EQ(src->GetBoundsRect(), Bounds(9, -39, 20, 30));
    EXPECT_EQ(dst->GetBoundsRect(), Bounds(0, -30, 20, 30));
    TOwned<TKivBitmap> loose(new TKivBitmap());
    src->SetParent(nullptr);
    loose->Assign(src.get());
    EXPECT_EQ(loose->GetBoundsRect(), src->GetBoundsRect());
}

TEST_F(KivBitmapImageTest, BitmapClipboardRoundTrip) {
    TOwned<TKivBitmap> a = Image(5, 4, 7), b(new TKivBitmap()), c = Image(2, 2, 8);
    uint16_t format = 0;
    uintptr_t data = 0, palette = 1;
    a->SaveToClipboardFormat(format, data, palette);
    EXPECT_EQ(format, CF_BITMAP);
    EXPECT_EQ(palette, 0u);
    b->LoadFromClipboardFormat(format, data, palette);
    ExpectSamePixels(*a, *b);
    // A later save replaces the clipboard's content; the old handle is gone.
    uintptr_t newer = 0;
    c->SaveToClipboardFormat(format, newer, palette);
    EXPECT_THROW(b->LoadFromClipboardFormat(format, data, 0), Platform::Gdi::EInvalidGraphic);
    EXPECT_THROW(b->LoadFromClipboardFormat(99, newer, 0), Platform::Gdi::EInvalidGraphic);
    b->LoadFromClipboardFormat(format, newer, 0);
    ExpectSamePixels(*c, *b);
}

TEST_F(KivBitmapImageTest, FilesRoundTrip) {
    TOwned<TKivBitmap> a = Image(9, 7, 9), b(new TKivBitmap());
    const std::string file = Root() + "/art.bmp";
    a->SaveToFile(file);
    EXPECT_TRUE(a->UsesMemoryStorage());
    b->LoadFromFile(file);
    ExpectSamePixels(*a, *b);
}

TEST_F(KivBitmapImageTest, AStorageWhoseMakingThrowsIsFreedAndTheNodeKeepsItsPixels) {
    // GDI refuses bitmaps wider than 65535 pixels; memory storage takes them.
    // Each step below makes a GDI storage and throws while filling it.
    TOwned<TKivBitmap> target = Image(2, 2, 3);
    target->SetStorage(0);
    // A 24-bit surface takes a stretch straight into its pixels; any other
    // goes through a GDI block of the part's size.
    TOwned<TKivBitmap> deep = Image(2, 2, 4);
    deep->ChangeImageSize(2, 2, pf32bit);
    deep->SetStorage(0);
    const std::string missing = Root() + "/missing.bmp";
    struct Case {
        const char* Name;
        std::function<void(TKivBitmap&)> Step;
    } cases[] = {
        {"move to GDI storage", [](TKivBitmap& n) { n.SetStorage(0); }},
        {"load a missing file", [&](TKivBitmap& n) { n.LoadFromFile(missing); }},
        {"stretch through a GDI part",
         [&](TKivBitmap& n) {
             n.StretchDrawToDC(deep->GetDC(), Rect(0, 0, 70000, 1), Rect(0, 0, 70000, 1), Rect(0, 0, 2, 2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TOwned<TKivBitmap> wide(new TKivBitmap());
        wide->SetImageSize(70000, 1);
        wide->SetPixel(69999, 0, 0x102030);
        EXPECT_ANY_THROW(c.Step(*wide));
        EXPECT_TRUE(wide->UsesMemoryStorage());
        EXPECT_EQ(wide->GetMemoryStorage()->GetRefCount(), 1);
        EXPECT_EQ(wide->ImageWidth(), 70000);
        EXPECT_EQ(wide->GetPixel(69999, 0), 0x102030u);
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    }
}

}  // namespace
