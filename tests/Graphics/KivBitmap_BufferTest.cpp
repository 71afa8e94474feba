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

}  // namespace
