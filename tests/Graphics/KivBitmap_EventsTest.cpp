// Hit testing, coordinate maps and events, checked against what painting
// puts on the window.

#include <random>

#include "Graphics/KivBitmap.h"
#include "KivBitmapTestHost.h"
#include "KivTest.h"

namespace {

class KivBitmapEventsTest : public KivTest {};

TOwned<TKivBitmap> Node(TKivBitmap* parent, TRect bounds, uint32_t color) {
    TOwned<TKivBitmap> n(new TKivBitmap());
    if (parent)
        n->SetParent(parent);
    n->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    n->SetColor(color);
    return n;
}

std::string ExceptionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// For every pixel of the window: the node the hit test finds is the node
// whose colour painting put there, and the maps between window and node
// coordinates agree with the hit's origin.
void ExpectHitTestMatchesPainting(TFakeHost& host, const std::vector<TKivBitmap*>& nodes,
                                  uint32_t windowColor) {
    TKivBitmap* root = host.GetBitmap();
    TKivBitmap& canvas = host.Canvas();
    int checked = 0;
    for (int32_t y = 0; y < canvas.ImageHeight(); ++y)
        for (int32_t x = 0; x < canvas.ImageWidth(); ++x) {
            int32_t ox = 0, oy = 0;
            TKivBitmap* hit = nullptr;
            const bool found = root->FindNodeAt(x, y, ox, oy, hit);
            const uint32_t painted = canvas.GetPixel(x, y);
            if (!found) {
                ASSERT_EQ(painted, windowColor) << x << "," << y;
                continue;
            }
            // The padding of a buffered node shows what lies under it, but
            // the node claims the point.
            if (hit->Buffered() && !hit->PointInImage(x - ox, y - oy))
                continue;
            ASSERT_EQ(painted, hit->Color()) << x << "," << y << " hit node " << hit->Color();
            const TPoint local{x - ox, y - oy};
            ASSERT_EQ(hit->ControlToPoint(TPoint{x, y}), local) << x << "," << y;
            ASSERT_EQ(hit->PointToControl(local), (TPoint{x, y})) << x << "," << y;
            int32_t offX = 0, offY = 0;
            ASSERT_TRUE(hit->GetRootOffset(offX, offY));
            ASSERT_EQ(offX, ox);
            ASSERT_EQ(offY, oy);
            ++checked;
        }
    EXPECT_GT(checked, canvas.ImageWidth() * canvas.ImageHeight() / 2);
    (void)nodes;
}

TEST_F(KivBitmapEventsTest, HitTestAndMapsAgreeWithPaintingForNestedOffsetAndBufferedNodes) {
    const uint32_t windowColor = 0x010101;
    TFakeHost host(80, 60, windowColor);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(3, 2, 74, 55), 0x100000);
    TOwned<TKivBitmap> panel = Node(root.get(), Bounds(5, 4, 40, 30), 0x200000);
    TOwned<TKivBitmap> nested = Node(panel.get(), Bounds(-3, 6, 20, 10), 0x300000);
    TOwned<TKivBitmap> deep = Node(nested.get(), Bounds(15, -2, 10, 6), 0x400000);
    // A buffered node with an image offset: its children show at offset.
    TOwned<TKivBitmap> buffer = Node(root.get(), Bounds(40, 20, 30, 30), 0x500000);
    buffer->SetBuffered(true);
    buffer->SetPadding(4, 3, 2, 5);
    TOwned<TKivBitmap> inBuffer = Node(buffer.get(), Bounds(-2, 2, 8, 8), 0x600000);
    TOwned<TKivBitmap> farInBuffer = Node(buffer.get(), Bounds(20, 15, 10, 10), 0x700000);
    TOwned<TKivBitmap> bufferedDeep = Node(inBuffer.get(), Bounds(4, 4, 6, 6), 0x800000);
    // A nested buffered node inside the buffered one.
    TOwned<TKivBitmap> inner = Node(buffer.get(), Bounds(8, 1, 10, 8), 0x900000);
    inner->SetBuffered(true);
    inner->SetPadding(1, 2, 0, 0);
    TOwned<TKivBitmap> innerChild = Node(inner.get(), Bounds(0, 0, 3, 3), 0xA00000);
    // Transparent without image: never hit, never painted.
    TOwned<TKivBitmap> glass = Node(root.get(), Bounds(0, 40, 30, 10), 0xB00000);
    glass->SetTransparent(true);
    TOwned<TKivBitmap> overlap = Node(root.get(), Bounds(30, 0, 20, 12), 0xC00000);
    host.SetBitmap(root.get());
    host.ProcessMessages();
    ExpectHitTestMatchesPainting(host, {}, windowColor);

    // The buffered children really are shifted by the image offset.
    int32_t ox = 0, oy = 0;
    TKivBitmap* hit = nullptr;
    ASSERT_TRUE(root->FindNodeAt(3 + 40 + 4 + 0, 2 + 20 + 3 + 3, ox, oy, hit));
    EXPECT_EQ(hit, inBuffer.get());
    EXPECT_EQ(ox, 3 + 40 + 4 - 2);
    EXPECT_EQ(buffer->PointToChild(TPoint{4 + 0, 3 + 3}, inBuffer.get()), (TPoint{2, 1}));
    EXPECT_EQ(buffer->PointToParent(TPoint{2, 1}, inBuffer.get()), (TPoint{4, 6}));
}

TEST_F(KivBitmapEventsTest, RandomTreesHitWhereTheyPaint) {
    const uint32_t windowColor = 0x010101;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        TFakeHost host(48, 40, windowColor);
        std::vector<TOwned<TKivBitmap>> nodes;
        nodes.push_back(Node(nullptr, Bounds(rnd(-2, 2), rnd(-2, 2), 46, 38), 0x000100));
        for (uint32_t i = 2; i < 16; ++i) {
            TKivBitmap* parent = nodes[size_t(rnd(0, int(nodes.size()) - 1))].get();
            auto n = Node(parent,
                          Bounds(rnd(-4, parent->Width()), rnd(-4, parent->Height()), rnd(2, 20), rnd(2, 20)),
                          i << 8);
            if (rnd(0, 2) == 0) {
                n->SetBuffered(true);
                n->SetPadding(rnd(0, 3), rnd(0, 3), rnd(0, 3), rnd(0, 3));
            }
            if (rnd(0, 5) == 0)
                n->SetVisible(false);
            nodes.push_back(std::move(n));
        }
        host.SetBitmap(nodes[0].get());
        host.ProcessMessages();
        SCOPED_TRACE(seed);
        ExpectHitTestMatchesPainting(host, {}, windowColor);
    }
}

TEST_F(KivBitmapEventsTest, HitTestRules) {
    TFakeHost host(50, 50);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 50, 50), 1);
    TOwned<TKivBitmap> a = Node(root.get(), Bounds(0, 0, 20, 20), 2),
                       b = Node(root.get(), Bounds(10, 10, 20, 20), 3);
    host.SetBitmap(root.get());
    int32_t ox, oy;
    TKivBitmap* hit = nullptr;
    ASSERT_TRUE(root->FindNodeAt(15, 15, ox, oy, hit));
    EXPECT_EQ(hit, b.get());  // the later child is on top
    b->SetIgnoreMouse(true);
    ASSERT_TRUE(root->FindMouseTargetAt(15, 15, ox, oy, hit));
    EXPECT_EQ(hit, a.get());
    ASSERT_TRUE(root->FindNodeAt(15, 15, ox, oy, hit));
    EXPECT_EQ(hit, b.get());
    // A transparent child without children is hit only on its image.
    TOwned<TKivBitmap> glass = Node(root.get(), Bounds(0, 0, 20, 20), 4);
    glass->SetTransparent(true);
    glass->SetImageSize(5, 5);
    glass->SetImageAlign(0, 0);
    glass->SetImageLeft(10);
    glass->SetImageTop(10);
    ASSERT_TRUE(root->FindNodeAt(12, 12, ox, oy, hit));
    EXPECT_EQ(hit, glass.get());
    ASSERT_TRUE(root->FindNodeAt(5, 5, ox, oy, hit));
    EXPECT_EQ(hit, a.get());
    EXPECT_FALSE(root->FindNodeAt(60, 5, ox, oy, hit));
}

TEST_F(KivBitmapEventsTest, CoordinateMapsAndTheirErrors) {
    TFakeHost host(50, 50);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(5, 6, 40, 40), 1),
                       a = Node(root.get(), Bounds(3, 4, 20, 20), 2),
                       b = Node(a.get(), Bounds(7, 8, 5, 5), 3),
                       stranger = Node(nullptr, Bounds(0, 0, 1, 1), 4);
    EXPECT_EQ(ExceptionText([&] {
                  b->PointToControl(TPoint{0, 0});
              }),
              "TKivBitmap.PointToControl: Not attached to a control");
    EXPECT_EQ(ExceptionText([&] {
                  b->ScreenToPoint(TPoint{0, 0});
              }),
              "TKivBitmap.ScreenToPoint: Not attached to a control");
    host.SetBitmap(root.get());
    int32_t x = 0, y = 0;
    EXPECT_TRUE(b->GetOffsetTo(x, y, a.get()));
    EXPECT_EQ((TPoint{x, y}), (TPoint{3 + 7, 4 + 8}));
    EXPECT_TRUE(b->GetOffsetTo(x, y, nullptr));
    EXPECT_EQ((TPoint{x, y}), (TPoint{5 + 3 + 7, 6 + 4 + 8}));
    EXPECT_FALSE(b->GetOffsetTo(x, y, stranger.get()));
    EXPECT_TRUE(b->GetScreenOffset(x, y));
    EXPECT_EQ((TPoint{x, y}), (TPoint{1015, 2018}));

    for (TPoint p : {TPoint{0, 0}, TPoint{-3, 7}, TPoint{100, -100}}) {
        EXPECT_EQ(b->ControlToPoint(b->PointToControl(p)), p);
        EXPECT_EQ(b->ScreenToPoint(b->PointToScreen(p)), p);
        EXPECT_EQ(root->PointToDescendant(b->PointToAncestor(p, root.get()), b.get()), p);
    }
    EXPECT_EQ(b->PointToAncestor(TPoint{1, 1}, a.get()), (TPoint{8, 9}));
    EXPECT_EQ(ExceptionText([&] { root->PointToChild(TPoint{}, b.get()); }),
              "TKivBitmap.PointToChild: TKivBitmap is not a child of this object");
    EXPECT_EQ(ExceptionText([&] { root->PointToParent(TPoint{}, b.get()); }),
              "TKivBitmap.PointToParent: TKivBitmap is not a child of this object");
    EXPECT_EQ(ExceptionText([&] { root->PointToDescendant(TPoint{}, stranger.get()); }),
              "TKivBitmap.PointToChild: Bitmap is not a child");
    EXPECT_THROW(b->PointToAncestor(TPoint{}, stranger.get()), EKivFatal);
}

TEST_F(KivBitmapEventsTest, PathsOfMoreThan254LevelsAreRefused) {
    std::vector<TOwned<TKivBitmap>> chain;
    chain.push_back(Node(nullptr, Bounds(0, 0, 10, 10), 0));
    for (int i = 0; i < 255; ++i) chain.push_back(Node(chain.back().get(), Bounds(1, 0, 10, 10), 0));
    // chain[254] is 254 levels below the root, chain[255] 255.
    EXPECT_EQ(chain[0]->PointToDescendant(TPoint{300, 0}, chain[254].get()), (TPoint{300 - 254, 0}));
    EXPECT_EQ(ExceptionText([&] { chain[0]->PointToDescendant(TPoint{}, chain[255].get()); }),
              "TKivBitmap.PointToChild: Path to deep");
    while (chain.size() > 1) chain.pop_back();
}

// Records which Do operations ran.
class TRecorder : public TObject {
public:
    std::vector<std::string> Log;
    void Click(TObject*, TShiftState shift, int32_t x, int32_t y) {
        Log.push_back("click " + std::to_string(shift) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void Key(TObject*, uint16_t& key, TShiftState) {
        Log.push_back("key " + std::to_string(key));
        key = 0;
    }
    void Enter(TObject*, TKivBitmap* previous) { Log.push_back(previous ? "enter from node" : "enter"); }
    void Exit(TObject*, TKivBitmap* next) { Log.push_back(next ? "exit to node" : "exit"); }
    void Resize(TObject*) { Log.push_back("resize"); }
    void Move(TObject*) { Log.push_back("move"); }
};

TEST_F(KivBitmapEventsTest, DoOperationsFireAssignedEventsAndFocusFollowsTheHost) {
    TFakeHost host(20, 20);
    TOwned<TKivBitmap> root = Node(nullptr, Bounds(0, 0, 20, 20), 0),
                       a = Node(root.get(), Bounds(0, 0, 5, 5), 0),
                       b = Node(root.get(), Bounds(5, 5, 5, 5), 0);
    host.SetBitmap(root.get());
    TRecorder rec;
    a->OnClick = TKivMouseEvent::Bind(&rec, &TRecorder::Click);
    a->OnKeyDown = TKivKeyEvent::Bind(&rec, &TRecorder::Key);
    a->OnEnter = TKivNodeEvent::Bind(&rec, &TRecorder::Enter);
    a->OnExit = TKivNodeEvent::Bind(&rec, &TRecorder::Exit);
    a->OnResize = TKivNotifyEvent::Bind(&rec, &TRecorder::Resize);
    a->OnMove = TKivNotifyEvent::Bind(&rec, &TRecorder::Move);
    a->DoClick(ssShift, 2, 3);
    uint16_t key = 13;
    a->DoKeyDown(key, 0);
    EXPECT_EQ(key, 0);
    b->DoClick(0, 0, 0);  // unassigned: nothing
    a->SetFocus();
    EXPECT_TRUE(a->IsFocused());
    b->SetFocus();
    EXPECT_FALSE(a->IsFocused());
    a->SetBounds(1, 0, 5, 5);
    a->SetBounds(1, 0, 6, 5);
    EXPECT_EQ(rec.Log,
              (std::vector<std::string>{"click 1 2,3", "key 13", "enter", "exit to node", "move", "resize"}));
}

}  // namespace
