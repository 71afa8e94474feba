// The window repaints the areas the tree reports changed, not the whole
// window, and what it shows then is exactly what a whole repaint shows.

#include <random>
#include <string>
#include <vector>

#include "Graphics/KivImage.h"
#include "KivBitmapTestHost.h"
#include "KivTest.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

constexpr int32_t WindowWidth = 64, WindowHeight = 48;

class KivImageAreaPaintTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, WindowWidth, WindowHeight);
        m_Image->SetColor(0x000A0B0C);
        m_Image->SetVisible(true);
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    TWindow& Win() { return *m_Image->Window(); }
    std::vector<uint32_t> Shown() {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < WindowHeight; ++y)
            for (int32_t x = 0; x < WindowWidth; ++x) pixels.push_back(THeadlessBackend::Pixel(Win(), x, y));
        return pixels;
    }
    // The window as a whole repaint draws it now; the window is left so.
    std::vector<uint32_t> Reference() {
        m_Image->Repaint();
        return Shown();
    }
    std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return "(" + std::to_string(i % WindowWidth) + "," + std::to_string(i / WindowWidth) +
                       "): " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
        return "";
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
};

TOwned<TKivBitmap> Node(TKivBitmap* parent, TRect bounds, uint32_t color) {
    TOwned<TKivBitmap> n(new TKivBitmap());
    if (parent)
        n->SetParent(parent);
    n->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    n->SetColor(color);
    return n;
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
               std::to_string(n.ImageTop()) + (n.Buffered() ? " buffered" : "") +
               (n.Transparent() ? " transparent" : "") + (n.AsyncPaint ? " async" : "") +
               (n.Visible() ? "" : " hidden") + (n.Dirty() ? " dirty" : "") +
               ((n.Color() >> 24) ? " blended" : "");
    }
    return out;
}

TEST_F(KivImageAreaPaintTest, AMoveRepaintsItsTwoPlacesOnly) {
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, WindowWidth, WindowHeight), 0x112233);
    TOwned<TKivBitmap> bar = Node(root.get(), Bounds(0, 40, WindowWidth, 8), 0x445566);
    TOwned<TKivBitmap> box = Node(root.get(), Bounds(4, 4, 6, 5), 0xAA0000);
    m_Image->SetBitmap(root.get());
    PumpMessages();
    EXPECT_EQ(m_Image->LastPaintAreas(), std::vector<TRect>{Rect(0, 0, WindowWidth, WindowHeight)})
        << "the first paint is whole";

    const uint32_t paints = m_Image->PaintCount();
    box->SetLeft(20);
    PumpMessages();
    EXPECT_EQ(m_Image->PaintCount(), paints + 1);
    EXPECT_EQ(m_Image->LastPaintAreas(), (std::vector<TRect>{Rect(4, 4, 10, 9), Rect(20, 4, 26, 9)}))
        << "old and new place";
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 5, 5), 0x112233u);
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 21, 5), 0xAA0000u);

    bar->SetVisible(false);
    PumpMessages();
    EXPECT_EQ(m_Image->LastPaintAreas(), std::vector<TRect>{Rect(0, 40, WindowWidth, WindowHeight)});
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 1, 44), 0x112233u);

    bar->SetColor(0x778899);
    PumpMessages();
    EXPECT_EQ(m_Image->PaintCount(), paints + 2) << "a hidden node's change paints nothing";
    EXPECT_TRUE(FirstDifference(Shown(), Reference()).empty());
}

// After random changes to a random tree the window, painted by areas, holds
// exactly the pixels of a whole repaint.
TEST_F(KivImageAreaPaintTest, AreaRepaintEqualsWholeRepaint) {
    int64_t areaPixels = 0, steps = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<TOwned<TKivBitmap>> nodes;
        nodes.push_back(Node(nullptr, Bounds(2, 1, 62, 47), 0x111111));
        for (int i = 0; i < 14; ++i) {
            TKivBitmap* parent = nodes[size_t(rnd(0, int(nodes.size()) - 1))].get();
            int32_t w = rnd(3, std::max(4, parent->Width() * 2 / 3)),
                    h = rnd(3, std::max(4, parent->Height() * 2 / 3));
            auto n = Node(parent, Bounds(rnd(-4, parent->Width() - 2), rnd(-4, parent->Height() - 2), w, h),
                          uint32_t(rng()) & 0xFFFFFF);
            if (rnd(0, 3) == 0)
                n->SetBuffered(true);
            if (rnd(0, 4) == 0)
                n->SetTransparent(true);
            // A buffer recomposed over a translucent background blends it again
            // each time: only unbuffered nodes are translucent here.
            if (!n->Buffered() && rnd(0, 6) == 0)
                n->SetColor(0x80000000u | (uint32_t(rng()) & 0xFFFFFF));
            n->AsyncPaint = rnd(0, 9) < 3;
            nodes.push_back(std::move(n));
        }
        m_Image->SetBitmap(nodes[0].get());
        PumpMessages();
        for (int step = 0; step < 30; ++step) {
            std::string ops;
            const uint32_t paints = m_Image->PaintCount();
            for (int k = rnd(1, 2); k > 0; --k) {
                const int which = rnd(1, int(nodes.size()) - 1);
                TKivBitmap& n = *nodes[size_t(which)];
                const int op = rnd(0, 9);
                ops += " node" + std::to_string(which) + ":op" + std::to_string(op);
                switch (op) {
                    case 0:
                        n.FillRect(Bounds(rnd(0, 6), rnd(0, 6), rnd(1, 6), rnd(1, 6)),
                                   uint32_t(rng()) & 0xFFFFFF);
                        break;
                    case 1:
                        n.SetColor(uint32_t(rng()) & (rnd(0, 4) || n.Buffered() ? 0xFFFFFF : 0xFFFFFFFF));
                        break;
                    case 2:
                        n.SetBounds(n.Left() + rnd(-3, 3), n.Top() + rnd(-3, 3), n.Width() + rnd(-1, 1),
                                    n.Height());
                        break;
                    case 3:
                        n.SetVisible(!n.Visible());
                        break;
                    case 4:
                        n.BringToFront();
                        break;
                    case 5:
                        n.SetTransparent(!n.Transparent());
                        break;
                    case 6: {
                        // Another parent (or none); one inside n's own subtree is refused.
                        TKivBitmap* to =
                            rnd(0, 5) == 0 ? nullptr : nodes[size_t(rnd(0, int(nodes.size()) - 1))].get();
                        try {
                            n.SetParent(to);
                        } catch (const EKivFatal&) {
                        }
                        break;
                    }
                    case 7:
                        n.SetImageLeft(n.ImageLeft() + rnd(-2, 2));
                        break;
                    case 8:
                        n.SetAlign(uint8_t(rnd(0, 4)), uint8_t(rnd(0, 4)));
                        break;
                    default:
                        n.SetMargins(rnd(0, 2), rnd(0, 2), rnd(0, 2), rnd(0, 2));
                        break;
                }
            }
            PumpMessages();
            if (m_Image->PaintCount() != paints) {
                areaPixels += m_Image->LastPaintPixels();
                ++steps;
            }
            const std::string tree = DumpTree(nodes);
            const std::vector<uint32_t> shown = Shown();
            const std::string where = FirstDifference(shown, Reference());
            ASSERT_TRUE(where.empty())
                << "seed " << seed << " step " << step << " at " << where << ops << tree;
        }
        m_Image->SetBitmap(nullptr);
    }
    // The areas are smaller than the window on the whole.
    ASSERT_GT(steps, 0);
    EXPECT_LT(areaPixels / steps, int64_t(WindowWidth) * WindowHeight * 3 / 4);
}

}  // namespace
