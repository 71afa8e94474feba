// A buffered node recomposes its buffer from scratch: what a child drew there
// goes when the child leaves, moves or hides, whether the node paints a
// background or is transparent (a new buffer's black).

#include <string>

#include "Graphics/KivBitmap.h"
#include "KivBitmapTestHost.h"
#include "KivTest.h"

namespace {

class KivBitmapBufferTest : public KivTest {};

TOwned<TKivBitmap> Node(TKivBitmap* parent, TRect bounds, uint32_t color) {
    TOwned<TKivBitmap> n(new TKivBitmap());
    if (parent)
        n->SetParent(parent);
    n->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    n->SetColor(color);
    return n;
}

enum class TChildChange { Detach, Move, Hide };

TEST_F(KivBitmapBufferTest, AChildThatGoesLeavesNoTraceInTheBuffer) {
    constexpr uint32_t RootColor = 0x2040A0, BarColor = 0x30C030, ChildColor = 0xE01010;
    struct TCase {
        bool Transparent;
        bool AsyncChild;
        TChildChange Change;
    };
    const TCase cases[] = {
        {true, false, TChildChange::Detach},  {true, false, TChildChange::Move},
        {true, false, TChildChange::Hide},    {true, true, TChildChange::Detach},
        {true, true, TChildChange::Move},     {true, true, TChildChange::Hide},
        {false, false, TChildChange::Detach}, {false, true, TChildChange::Move},
    };
    for (const TCase& c : cases) {
        const std::string label = std::string(c.Transparent ? "transparent" : "opaque") +
                                  (c.AsyncChild ? " async" : "") + " change " + std::to_string(int(c.Change));
        TFakeHost host(40, 20, 0x0A0B0C);
        TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 40, 20), RootColor);
        TOwned<TKivBitmap> bar = Node(root.get(), Bounds(0, 10, 40, 10), BarColor);
        bar->SetTransparent(c.Transparent);
        bar->SetBuffered(true);
        TOwned<TKivBitmap> child = Node(bar.get(), Bounds(2, 2, 6, 6), ChildColor);
        child->AsyncPaint = c.AsyncChild;
        host.SetBitmap(root.get());
        host.ProcessMessages();
        const uint32_t empty = c.Transparent ? 0 : BarColor;
        ASSERT_EQ(host.Canvas().GetPixel(4, 14), ChildColor) << label;
        ASSERT_EQ(host.Canvas().GetPixel(20, 14), empty) << label;

        switch (c.Change) {
            case TChildChange::Detach:
                child->SetParent(nullptr);
                break;
            case TChildChange::Move:
                child->SetLeft(30);
                break;
            case TChildChange::Hide:
                child->SetVisible(false);
                break;
        }
        host.ProcessMessages();
        EXPECT_EQ(host.Canvas().GetPixel(4, 14), empty) << label;
        EXPECT_EQ(host.Canvas().GetPixel(32, 14), c.Change == TChildChange::Move ? ChildColor : empty)
            << label;
        // A full repaint from the buffer shows the same.
        host.PaintAll();
        EXPECT_EQ(host.Canvas().GetPixel(4, 14), empty) << label;
    }
}

// A node that records what its composition finds: whether it is marked for a
// full repaint, and the buffer's pixel at (1, 1) before the children paint.
class TWatchedNode : public TKivBitmap {
public:
    void PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                         const TRect& clipRect) override {
        if (target == this) {
            SawFullRepaint = FullRepaint();
            SawPixel = GetPixel(1, 1) & 0xFFFFFF;
        }
        TKivBitmap::PaintChildrenTo(target, destRect, srcRect, clipRect);
    }
    bool KeepsBufferFor(const TRect&) override { return Keep; }
    bool Keep = false;
    bool SawFullRepaint = false;
    uint32_t SawPixel = 0;
};

// The clear before a recomposition is drawing, not a change: the composition
// still tells a child's change from the node's own, and a node that builds on
// what its buffer holds finds it there.
TEST_F(KivBitmapBufferTest, TheClearMarksNothingAndIsSkippedForAKeptBuffer) {
    constexpr uint32_t NodeColor = 0x2040A0, ChildColor = 0xE01010, Kept = 0x123456;
    for (const bool transparent : {true, false}) {
        const std::string label = transparent ? "transparent" : "opaque";
        TFakeHost host(40, 20);
        TOwned<TWatchedNode> node(new TWatchedNode());
        node->SetBounds(0, 0, 40, 20);
        node->SetColor(NodeColor);
        node->SetTransparent(transparent);
        node->SetBuffered(true);
        TOwned<TKivBitmap> child = Node(node.get(), Bounds(10, 10, 6, 6), ChildColor);
        host.SetBitmap(node.get());
        host.ProcessMessages();
        EXPECT_TRUE(node->SawFullRepaint) << label << ": the first composition is whole";

        child->SetColor(0x10E010);
        host.ProcessMessages();
        EXPECT_FALSE(node->SawFullRepaint) << label << ": only a child changed";
        EXPECT_FALSE(node->Dirty()) << label;
        EXPECT_EQ(node->SawPixel, transparent ? 0u : NodeColor) << label << ": cleared first";

        // A kept buffer is composed over as it stands.
        node->Keep = true;
        node->FillRect(Bounds(0, 0, 4, 4), Kept);
        child->SetColor(0x1010E0);
        host.ProcessMessages();
        EXPECT_EQ(node->SawPixel, Kept) << label;
        EXPECT_EQ(node->GetPixel(1, 1) & 0xFFFFFF, Kept) << label;
        EXPECT_EQ(node->GetPixel(12, 12) & 0xFFFFFF, 0x1010E0u) << label;
    }
}

}  // namespace
