// Painting: composition into real pixel buffers, dirty marks, buffered and
// asynchronous nodes, and the incremental repaint onto the window.

#include <cstring>
#include <random>

#include "Graphics/KivBitmap.h"
#include "KivBitmapTestHost.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"

namespace {

class KivBitmapPaintTest : public KivTest {};

TOwned<TKivBitmap> Node(TKivBitmap* parent, TRect bounds, uint32_t color) {
    TOwned<TKivBitmap> n(new TKivBitmap());
    if (parent)
        n->SetParent(parent);
    n->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    n->SetColor(color);
    return n;
}

void FillPattern(TKivBitmap& n, int32_t w, int32_t h, uint32_t seed) {
    n.SetImageSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            n.SetPixel(x, y, (seed * 0x9E3779B1u + uint32_t(x * 0x10101 + y * 0x3050)) & 0xFFFFFF);
    n.Invalidate();
}

bool SamePixels(TKivBitmap& a, TKivBitmap& b, std::string* where = nullptr) {
    if (a.ImageWidth() != b.ImageWidth() || a.ImageHeight() != b.ImageHeight())
        return false;
    for (int32_t y = 0; y < a.ImageHeight(); ++y)
        for (int32_t x = 0; x < a.ImageWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                if (where)
                    *where = "(" + std::to_string(x) + "," + std::to_string(y) +
                             "): " + std::to_string(a.GetPixel(x, y)) + " vs " +
                             std::to_string(b.GetPixel(x, y));
                return false;
            }
    return true;
}

// The window as a full repaint of the tree now draws it.
TOwned<TKivBitmap> Reference(TFakeHost& host) {
    TOwned<TKivBitmap> canvas(new TKivBitmap());
    canvas->SetImageSize(host.Canvas().ImageWidth(), host.Canvas().ImageHeight());
    host.PaintTree(*canvas);
    return canvas;
}

TEST_F(KivBitmapPaintTest, BackgroundImageAndClipping) {
    TFakeHost host(40, 30, 0x000000);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 40, 30), 0x0000FF);
    // Half of the red root shows through a white background of weight 128.
    TOwned<TKivBitmap> blend = Node(root.get(), Bounds(0, 0, 10, 10), 0x80FFFFFF);
    // A transparent node draws no background, only its image.
    TOwned<TKivBitmap> glass = Node(root.get(), Bounds(10, 0, 10, 10), 0x00FF00);
    glass->SetTransparent(true);
    FillPattern(*glass, 2, 2, 1);
    // A child partly outside its parent is cut at the parent's rectangle.
    TOwned<TKivBitmap> box = Node(root.get(), Bounds(20, 0, 10, 10), 0x00FF00);
    TOwned<TKivBitmap> out = Node(box.get(), Bounds(5, 5, 20, 20), 0xFF0000);
    // An image at ImageLeft -10 shows its columns from 10 on at the left edge.
    TOwned<TKivBitmap> shifted = Node(root.get(), Bounds(0, 15, 10, 10), 0);
    FillPattern(*shifted, 20, 10, 2);
    shifted->SetImageAlign(0, 1);
    shifted->SetImageLeft(-10);
    host.SetBitmap(root.get());
    host.ProcessMessages();

    TKivBitmap& c = host.Canvas();
    const uint32_t half = ((0xFF * 128 + 0xFF * 127 + 128) * 257) >> 16;  // red byte: old 255 kept at 128/255
    const uint32_t other = ((0x00 * 128 + 0xFF * 127 + 128) * 257) >> 16;
    EXPECT_EQ(c.GetPixel(5, 5), half | other << 8 | other << 16);
    EXPECT_EQ(c.GetPixel(10, 0), glass->GetPixel(0, 0));
    EXPECT_EQ(c.GetPixel(15, 5), 0x0000FFu);  // root under the glass
    EXPECT_EQ(c.GetPixel(27, 7), 0xFF0000u);
    EXPECT_EQ(c.GetPixel(30, 7), 0x0000FFu);  // outside box: root again
    EXPECT_EQ(c.GetPixel(24, 4), 0x00FF00u);
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(c.GetPixel(x, 15), shifted->GetPixel(x + 10, 0)) << x;

    EXPECT_THROW(
        root->BitBlt(root.get(), root->GetClientRect(), root->GetClientRect(), root->GetClientRect()),
        EKivFatal);
}

TEST_F(KivBitmapPaintTest, MarksStopAtTheFirstDirtyNode) {
    TFakeHost host(20, 20);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 20, 20), 0x111111);
    TOwned<TKivBitmap> a = Node(root.get(), Bounds(0, 0, 5, 5), 1),
                       b = Node(root.get(), Bounds(5, 0, 5, 5), 2);
    host.SetBitmap(root.get());
    host.ProcessMessages();
    host.InvalidateCount = 0;
    a->Invalidate();
    b->Invalidate();
    a->Invalidate();
    EXPECT_EQ(host.InvalidateCount, 1);
    EXPECT_TRUE(root->Dirty());
    host.ProcessMessages();
    EXPECT_FALSE(a->Dirty());
    EXPECT_FALSE(root->Dirty());
}

TEST_F(KivBitmapPaintTest, AsyncNodesPostOneCallbackAndDieCleanly) {
    TFakeHost host(30, 30);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 30, 30), 0x111111);
    TOwned<TKivBitmap> panel = Node(root.get(), Bounds(0, 0, 20, 20), 0x222222);
    TOwned<TKivBitmap> leaf = Node(panel.get(), Bounds(2, 2, 5, 5), 0x333333);
    panel->AsyncPaint = true;
    leaf->AsyncPaint = true;
    host.SetBitmap(root.get());
    host.ProcessMessages();

    panel->SetColor(0x010101);
    panel->SetColor(0x020202);
    panel->FillRect(Rect(0, 0, 1, 1), 0);
    EXPECT_EQ(host.QueuedCallbacks(), 1u);
    leaf->SetColor(0x444444);  // the parent's pending repaint covers it
    EXPECT_EQ(host.QueuedCallbacks(), 1u);
    host.ProcessMessages();
    EXPECT_FALSE(leaf->Dirty());
    EXPECT_TRUE(SamePixels(host.Canvas(), *Reference(host)));

    // A node freed before its callback runs: the callback never runs.
    std::string lines;
    TDebugSink old = SetDebugSink([&](const std::string& line) { lines += line + "\n"; });
    leaf->SetColor(0x555555);
    EXPECT_EQ(host.QueuedCallbacks(), 1u);
    TObject::Free(leaf.release());
    EXPECT_EQ(host.QueuedCallbacks(), 0u);
    host.ProcessMessages();
    SetDebugSink(old);
    EXPECT_TRUE(SamePixels(host.Canvas(), *Reference(host)));
}

TEST_F(KivBitmapPaintTest, AnAsyncChangeRepaintsOnlyItsArea) {
    TFakeHost host(64, 48);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 64, 48), 0x101010);
    TOwned<TKivBitmap> panel = Node(root.get(), Bounds(4, 4, 50, 40), 0x202020);
    panel->SetBuffered(true);
    TOwned<TKivBitmap> leaf = Node(panel.get(), Bounds(3, 5, 10, 8), 0x303030);
    TOwned<TKivBitmap> cover = Node(panel.get(), Bounds(20, 5, 10, 8), 0x404040);
    TOwned<TKivBitmap> under = Node(panel.get(), Bounds(25, 9, 10, 8), 0x505050);
    under->SendToBack();  // cover lies above under
    TOwned<TKivBitmap> glass = Node(panel.get(), Bounds(3, 20, 10, 8), 0x606060);
    glass->SetTransparent(true);
    FillPattern(*glass, 4, 4, 3);
    for (TKivBitmap* n : {leaf.get(), under.get(), glass.get()}) n->AsyncPaint = true;
    host.SetBitmap(root.get());
    host.ProcessMessages();
    const int fullPaints = host.FullPaintCount;

    struct TCase {
        const char* name;
        std::function<void()> change;
        TRect expectedPainted;  // window coordinates
    } cases[] = {
        {"opaque leaf", [&] { leaf->SetColor(0x00FFFF); }, Rect(7, 9, 17, 17)},
        {"covered by a later sibling", [&] { under->SetColor(0x00FF00); }, Rect(29, 13, 39, 21)},
        {"transparent", [&] { glass->FillRect(Rect(0, 0, 4, 4), 0xFF00FF); }, Rect(7, 24, 17, 32)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.Painted.clear();
        c.change();
        EXPECT_EQ(host.QueuedCallbacks(), 1u);
        host.ProcessMessages();
        EXPECT_EQ(host.FullPaintCount, fullPaints);
        EXPECT_EQ(host.RepaintCount, 0);
        ASSERT_EQ(host.Painted.size(), 1u);
        EXPECT_EQ(host.Painted[0], c.expectedPainted);
        std::string where;
        EXPECT_TRUE(SamePixels(host.Canvas(), *Reference(host), &where)) << where;
    }
}

TEST_F(KivBitmapPaintTest, ChildStickingOutOfABufferedParentIsCopiedAtItsTruePosition) {
    TFakeHost host(40, 40, 0);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 40, 40), 0x101010);
    TOwned<TKivBitmap> panel = Node(root.get(), Bounds(10, 10, 20, 20), 0x202020);
    panel->SetBuffered(true);
    TOwned<TKivBitmap> leaf = Node(panel.get(), Bounds(-4, -3, 8, 8), 0x303030);
    leaf->AsyncPaint = true;
    host.SetBitmap(root.get());
    host.ProcessMessages();
    host.Painted.clear();
    leaf->SetColor(0x00FF00);
    host.ProcessMessages();
    ASSERT_EQ(host.Painted.size(), 1u);
    EXPECT_EQ(host.Painted[0], Rect(10, 10, 14, 15));
    EXPECT_EQ(host.Canvas().GetPixel(10, 10), 0x00FF00u);
    EXPECT_EQ(host.Canvas().GetPixel(9, 9), 0x101010u);
    EXPECT_TRUE(SamePixels(host.Canvas(), *Reference(host)));
}

// A buffered node with paddings shows its buffer at the image offset; its
// children land there in the full paint and in the incremental one alike.
TEST_F(KivBitmapPaintTest, BufferWithAnImageOffset) {
    TFakeHost host(40, 40, 0);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 40, 40), 0x101010);
    TOwned<TKivBitmap> panel = Node(root.get(), Bounds(5, 5, 30, 30), 0x202020);
    panel->SetBuffered(true);
    panel->SetPadding(3, 4, 2, 1);
    TOwned<TKivBitmap> leaf = Node(panel.get(), Bounds(1, 1, 5, 5), 0x303030);
    leaf->AsyncPaint = true;
    host.SetBitmap(root.get());
    host.ProcessMessages();
    EXPECT_EQ(panel->ImageWidth(), 25);
    EXPECT_EQ(panel->ImageLeft(), 3);
    // The child at (1, 1) of the panel shows at panel + image offset + (1, 1).
    EXPECT_EQ(host.Canvas().GetPixel(5 + 3 + 1, 5 + 4 + 1), 0x303030u);
    EXPECT_EQ(host.Canvas().GetPixel(5 + 1, 5 + 1), 0x101010u);  // padding: the root shows
    host.Painted.clear();
    leaf->SetColor(0x00FF00);
    host.ProcessMessages();
    ASSERT_EQ(host.Painted.size(), 1u);
    EXPECT_EQ(host.Painted[0], Rect(9, 10, 14, 15));
    EXPECT_TRUE(SamePixels(host.Canvas(), *Reference(host)));
}

// Painting onto a device context (the window's canvas) gives the pixels of
// painting into a node.
TEST_F(KivBitmapPaintTest, DeviceContextPathPaintsTheSamePixels) {
    TFakeHost host(48, 40, 0x050505);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 48, 40), 0x111111);
    TOwned<TKivBitmap> panel = Node(root.get(), Bounds(4, 3, 30, 25), 0x222222);
    panel->SetBuffered(true);
    panel->SetPadding(2, 1, 0, 3);
    TOwned<TKivBitmap> pic = Node(panel.get(), Bounds(1, 1, 20, 12), 0x333333);
    FillPattern(*pic, 5, 3, 11);
    pic->SetImageAlign(4, 4);  // stretched
    TOwned<TKivBitmap> glass = Node(root.get(), Bounds(30, 20, 10, 10), 0x444444);
    glass->SetTransparent(true);
    FillPattern(*glass, 4, 4, 12);
    TOwned<TKivBitmap> shifted = Node(root.get(), Bounds(36, 2, 10, 10), 0x555555);
    FillPattern(*shifted, 12, 12, 13);
    shifted->SetImageAlign(0, 0);
    shifted->SetImageLeft(-3);
    shifted->SetImageTop(2);
    host.SetBitmap(root.get());
    TOwned<TKivBitmap> viaNode = Reference(host);

    TBitmapEx screen;
    screen.SetPixelFormat(pf24bit);
    screen.SetSize(48, 40);
    // Whole tree, then a part of it, as the window's paint and repaint do.
    root->BitBltToDC(screen.GetCanvas().GetHandle(), root->GetBoundsRect(), root->GetClientRect(),
                     Rect(0, 0, 48, 40));
    TOwned<TKivBitmap> viaDC(new TKivBitmap());
    viaDC->Assign(&screen);
    std::string where;
    EXPECT_TRUE(SamePixels(*viaDC, *viaNode, &where)) << where;
    // A part: the lower right quarter drawn again over a cleared canvas.
    screen.GetCanvas().GetBrush().SetColor(0);
    screen.GetCanvas().FillRect(Platform::Gdi::RECT{0, 0, 48, 40});
    root->BitBltToDC(screen.GetCanvas().GetHandle(), Rect(9, 7, 48, 40), Rect(9, 7, 48, 40),
                     Rect(0, 0, 48, 40));
    viaDC->Assign(&screen);
    for (int32_t y = 7; y < 40; ++y)
        for (int32_t x = 9; x < 48; ++x)
            ASSERT_EQ(viaDC->GetPixel(x, y), viaNode->GetPixel(x, y)) << x << "," << y;
}

// The window's surface is a top-down DIB: a stretched picture drawn straight
// into it, whole or cut by the surface's edges, has the pixels of the same
// paint onto a bottom-up canvas.
TEST_F(KivBitmapPaintTest, StretchedPictureOntoATopDownSurfaceMatchesABottomUpCanvas) {
    using namespace Platform::Gdi;
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 40, 30), 0x111111);
    TOwned<TKivBitmap> pic = Node(root.get(), Bounds(3, 2, 33, 25), 0x333333);
    FillPattern(*pic, 13, 7, 21);
    pic->SetImageAlign(4, 4);  // stretched
    TBitmapEx canvas;
    canvas.SetPixelFormat(pf24bit);
    canvas.SetSize(40, 30);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 40;
    info.bmiHeader.biHeight = -30;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TUniqueDC dc(CreateCompatibleDC(nullptr));
    TUniqueBitmap surface(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(surface && bits);
    HGDIOBJ old = SelectObject(dc.get(), surface.get());
    // Whole, then moved partly past each edge of both targets.
    for (const TPoint at : {TPoint{0, 0}, TPoint{-7, -5}, TPoint{9, 8}}) {
        const TRect dest = Bounds(at.X, at.Y, 40, 30);
        for (HDC target : {dc.get(), canvas.GetCanvas().GetHandle()}) {
            RECT all{0, 0, 40, 30};
            TUniqueBrush black(CreateSolidBrush(0));
            FillRect(target, &all, black.get());
            root->BitBltToDC(target, dest, root->GetClientRect(), Rect(0, 0, 40, 30));
        }
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                ASSERT_EQ(GetPixel(dc.get(), x, y), GetPixel(canvas.GetCanvas().GetHandle(), x, y))
                    << at.X << "," << at.Y << ": " << x << "," << y;
    }
    SelectObject(dc.get(), old);
}

// One line per node, for a failure message.
std::string DumpTree(const std::vector<TOwned<TKivBitmap>>& nodes) {
    std::string out;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TKivBitmap& n = *nodes[i];
        int parent = -1;
        for (size_t j = 0; j < nodes.size(); ++j)
            if (nodes[j].get() == n.GetParent())
                parent = int(j);
        out += "\n#" + std::to_string(i) + " parent " + std::to_string(parent) + " z " +
               std::to_string(n.GetParent() ? n.GetParent()->IndexOfChild(&n) : 0) + " bounds " +
               std::to_string(n.Left()) + "," + std::to_string(n.Top()) + " " + std::to_string(n.Width()) +
               "x" + std::to_string(n.Height()) + " image " + std::to_string(n.ImageLeft()) + "," +
               std::to_string(n.ImageTop()) + " " + std::to_string(n.ImageWidth()) + "x" +
               std::to_string(n.ImageHeight()) + (n.Buffered() ? " buffered" : "") +
               (n.Transparent() ? " transparent" : "") + (n.AsyncPaint ? " async" : "") +
               (n.Visible() ? "" : " hidden") + ((n.Color() >> 24) ? " blended" : "") + " color " +
               std::to_string(n.Color() & 0xFFFFFF) + " px00 " +
               std::to_string(const_cast<TKivBitmap&>(n).GetPixel(0, 0));
    }
    return out;
}

// After random changes to a random tree the window, painted incrementally,
// holds exactly the pixels of a full repaint.
TEST_F(KivBitmapPaintTest, IncrementalRepaintEqualsFullRepaint) {
    int incrementalSteps = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        TFakeHost host(64, 48, 0x0A0B0C);
        std::vector<TOwned<TKivBitmap>> nodes;
        nodes.push_back(Node(nullptr, Bounds(2, 1, 62, 47), 0x111111));
        for (int i = 0; i < 14; ++i) {
            TKivBitmap* parent = nodes[size_t(rnd(0, int(nodes.size()) - 1))].get();
            int32_t w = rnd(3, std::max(4, parent->Width() * 2 / 3)),
                    h = rnd(3, std::max(4, parent->Height() * 2 / 3));
            TRect b = Bounds(rnd(-4, parent->Width() - 2), rnd(-4, parent->Height() - 2), w, h);
            auto n = Node(parent, b, uint32_t(rng()) & 0xFFFFFF);
            if (rnd(0, 3) == 0)
                n->SetBuffered(true);
            if (n->Buffered() && rnd(0, 1))
                n->SetPadding(rnd(0, 3), rnd(0, 3), rnd(0, 3), rnd(0, 3));
            if (!n->Buffered() && rnd(0, 2) == 0) {
                FillPattern(*n, rnd(1, 8), rnd(1, 8), uint32_t(rng()));
                n->SetImageAlign(uint8_t(rnd(0, 4)), uint8_t(rnd(0, 4)));
            }
            if (rnd(0, 5) == 0)
                n->SetTransparent(true);
            if (rnd(0, 6) == 0)
                n->SetColor(0x80000000u | (uint32_t(rng()) & 0xFFFFFF));
            n->AsyncPaint = rnd(0, 9) < 7;
            nodes.push_back(std::move(n));
        }
        host.SetBitmap(nodes[0].get());
        host.ProcessMessages();
        for (int step = 0; step < 30; ++step) {
            const int fullBefore = host.FullPaintCount + host.RepaintCount;
            std::string ops;
            host.Painted.clear();
            for (int k = rnd(1, 2); k > 0; --k) {
                int which = rnd(1, int(nodes.size()) - 1);
                TKivBitmap& n = *nodes[size_t(which)];
                int op = rnd(0, 12);
                ops += " node" + std::to_string(which) + ":op" + std::to_string(op);
                switch (op) {
                    case 0:
                    case 1:
                    case 2:
                        n.FillRect(Bounds(rnd(0, 6), rnd(0, 6), rnd(1, 6), rnd(1, 6)),
                                   uint32_t(rng()) & 0xFFFFFF);
                        break;
                    case 3:
                    case 4:
                        n.SetColor(uint32_t(rng()) & (rnd(0, 4) ? 0xFFFFFF : 0xFFFFFFFF));
                        break;
                    case 5:
                        n.SetBounds(n.Left() + rnd(-3, 3), n.Top() + rnd(-3, 3), n.Width(), n.Height());
                        break;
                    case 6:
                        n.SetVisible(!n.Visible());
                        break;
                    case 7:
                        n.BringToFront();
                        break;
                    case 8:
                        n.SetTransparent(!n.Transparent());
                        break;
                    case 9:
                        if (!n.Buffered() && !n.IsEmpty())
                            FillPattern(n, n.ImageWidth(), n.ImageHeight(), uint32_t(rng()));
                        break;
                    case 10: {
                        // Another parent; one inside n's own subtree is refused.
                        TKivBitmap* to = nodes[size_t(rnd(0, int(nodes.size()) - 1))].get();
                        try {
                            n.SetParent(to);
                        } catch (const EKivFatal&) {
                        }
                        break;
                    }
                    case 11:
                        if (n.Buffered())
                            n.SetPadding(rnd(0, 3), rnd(0, 3), rnd(0, 3), rnd(0, 3));
                        else
                            n.SetImageLeft(n.ImageLeft() + rnd(-2, 2));
                        break;
                    default:
                        try {
                            n.PlaceBelow(nodes[size_t(rnd(1, int(nodes.size()) - 1))].get());
                        } catch (const EKivFatal&) {
                        }
                        break;
                }
            }
            host.ProcessMessages();
            if (host.FullPaintCount + host.RepaintCount == fullBefore)
                ++incrementalSteps;
            std::string where;
            ASSERT_TRUE(SamePixels(host.Canvas(), *Reference(host), &where))
                << "seed " << seed << " step " << step << " at " << where << ops << DumpTree(nodes) << [&] {
                       std::string p;
                       for (const TRect& r : host.Painted)
                           p += " painted " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                                std::to_string(r.Right) + "," + std::to_string(r.Bottom);
                       TOwned<TKivBitmap> scratch(new TKivBitmap());
                       scratch->SetImageSize(64, 48);
                       nodes[0]->BitBlt(scratch.get(), Rect(45, 21, 47, 24), Rect(43, 20, 45, 23),
                                        Rect(0, 0, 64, 48));
                       p += " again " + std::to_string(scratch->GetPixel(45, 21));
                       return p + " full " +
                              std::to_string(host.FullPaintCount + host.RepaintCount - fullBefore);
                   }();
        }
    }
    // Most steps went the incremental way, not through a full repaint.
    EXPECT_GT(incrementalSteps, 400);
}

}  // namespace
