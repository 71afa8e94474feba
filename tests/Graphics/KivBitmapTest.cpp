// The widget node: tree, life cycle, bounds, size modes, alignment and the
// inherited look.

#include "Graphics/KivBitmap.h"

#include <array>
#include <string>
#include <vector>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "KivBitmapTestHost.h"
#include "KivTest.h"

namespace {

// Fonts and colour sets whose identity is all these tests look at; they
// outlive the nodes of a test, which follow them.
class KivBitmapTest : public KivTest {
protected:
    TKivFont* LookFont(int i) {
        auto& font = m_Fonts[size_t(i)];
        if (!font)
            font.reset(new TKivFont());
        return font.get();
    }
    TKivColors* LookColors(int i) {
        auto& colors = m_Colors[size_t(i)];
        if (!colors)
            colors.reset(new TKivColors());
        return colors.get();
    }

private:
    std::array<TOwned<TKivFont>, 4> m_Fonts;
    std::array<TOwned<TKivColors>, 4> m_Colors;
};

std::string ExceptionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TOwned<TKivBitmap> Node(TKivBitmap* parent = nullptr, int32_t w = 0, int32_t h = 0) {
    TOwned<TKivBitmap> n(new TKivBitmap());
    n->SetBounds(0, 0, w, h);
    if (parent)
        n->SetParent(parent);
    return n;
}

TEST_F(KivBitmapTest, ChildArrayGrowsByDoublingThenBy8192AndShrinksBack) {
    TOwned<TKivBitmap> parent = Node();
    std::vector<TOwned<TKivBitmap>> children;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 8193; ++i) {
        children.push_back(Node(parent.get()));
        if (capacities.empty() || capacities.back() != parent->ChildCapacity())
            capacities.push_back(parent->ChildCapacity());
    }
    EXPECT_EQ(capacities,
              (std::vector<int32_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384}));
    children.back()->SetParent(nullptr);
    EXPECT_EQ(parent->ChildCount(), 8192);
    EXPECT_EQ(parent->ChildCapacity(), 8192);
    // Order is kept; the last child is found first.
    EXPECT_EQ(parent->IndexOfChild(children[8191].get()), 8191);
    EXPECT_EQ(parent->IndexOfChild(children[17].get()), 17);
    EXPECT_EQ(parent->IndexOfChild(nullptr), -1);
    EXPECT_EQ(ExceptionText([&] { parent->Children(8192); }),
              "TKivBitmap.Children[8192]: Index of out bounds");
    children.clear();
    EXPECT_EQ(parent->ChildCount(), 0);
}

TEST_F(KivBitmapTest, SetParentRefusesCyclesAndKeepsTheTree) {
    TOwned<TKivBitmap> a = Node(), b = Node(a.get()), c = Node(b.get());
    EXPECT_EQ(ExceptionText([&] { a->SetParent(c.get()); }),
              "TKivBitmap.SetParent: Parent can not be a child or self");
    EXPECT_EQ(ExceptionText([&] { a->SetParent(a.get()); }),
              "TKivBitmap.SetParent: Parent can not be a child or self");
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(c->GetParent(), b.get());
    EXPECT_EQ(b->ChildCount(), 1);
}

TEST_F(KivBitmapTest, ZOrderOperations) {
    TOwned<TKivBitmap> p = Node(), a = Node(p.get()), b = Node(p.get()), c = Node(p.get());
    auto order = [&] {
        std::string s;
        for (int i = 0; i < p->ChildCount(); ++i)
            s += p->Children(i) == a.get() ? 'a' : p->Children(i) == b.get() ? 'b' : 'c';
        return s;
    };
    a->BringToFront();
    EXPECT_EQ(order(), "bca");
    a->SendToBack();
    EXPECT_EQ(order(), "abc");
    a->PlaceAbove(b.get());
    EXPECT_EQ(order(), "bac");
    c->PlaceBelow(b.get());
    EXPECT_EQ(order(), "cba");
    c->PlaceBelow(b.get());  // already there
    EXPECT_EQ(order(), "cba");
    // Placing next to a node of another parent moves over first.
    TOwned<TKivBitmap> q = Node(), d = Node(q.get());
    d->PlaceAbove(a.get());
    EXPECT_EQ(d->GetParent(), p.get());
    EXPECT_EQ(p->IndexOfChild(d.get()), 3);
}

// Moves over five children (eight slots, three of them spare) shift only the
// children between the old and the new place, and never reach a spare slot.
TEST_F(KivBitmapTest, MovesKeepTheOtherChildrenInOrder) {
    enum EMove { Front, Back, Above, Below };
    struct TCase {
        int Node;
        EMove Move;
        int Sibling;
        const char* Order;
    };
    const TCase cases[] = {{0, Front, 0, "bcdea"}, {4, Back, 0, "eabcd"},  {1, Above, 3, "acdbe"},
                           {3, Below, 1, "adbce"}, {3, Above, 0, "adbce"}, {1, Below, 4, "acdbe"},
                           {4, Front, 0, "abcde"}, {2, Above, 1, "abcde"}};
    for (const TCase& c : cases) {
        TOwned<TKivBitmap> p = Node();
        std::vector<TOwned<TKivBitmap>> nodes;
        for (int i = 0; i < 5; ++i) nodes.push_back(Node(p.get()));
        TKivBitmap* node = nodes[size_t(c.Node)].get();
        TKivBitmap* sibling = nodes[size_t(c.Sibling)].get();
        switch (c.Move) {
            case Front:
                node->BringToFront();
                break;
            case Back:
                node->SendToBack();
                break;
            case Above:
                node->PlaceAbove(sibling);
                break;
            case Below:
                node->PlaceBelow(sibling);
                break;
        }
        std::string order;
        for (int i = 0; i < p->ChildCount(); ++i)
            for (int n = 0; n < 5; ++n)
                if (p->Children(i) == nodes[size_t(n)].get())
                    order += static_cast<char>('a' + n);
        EXPECT_EQ(order, c.Order) << "case " << &c - cases;
    }
}

// Records the order in which nodes leave their parent.
class TLeaveSpy : public TKivBitmap {
public:
    std::vector<TKivBitmap*>* Log = nullptr;
    void SetParent(TKivBitmap* value) override {
        if (!value && GetParent() && Log)
            Log->push_back(this);
        TKivBitmap::SetParent(value);
    }
};

// Frees Victim from inside its parent's walk of the children.
class TWalker : public TKivBitmap {
public:
    std::string Text;
    TKivBitmap* Victim = nullptr;
    void ApplyFont(TKivFont* value) override {
        TKivBitmap::ApplyFont(value);
        if (TKivBitmap* v = Victim) {
            Victim = nullptr;
            Text = ExceptionText([&] { TObject::Free(v); });
        }
    }
};

TEST_F(KivBitmapTest, DestroyDetachesChildrenLastFirstAndChecksLocks) {
    std::vector<TKivBitmap*> log;
    TKivBitmap* parent = new TKivBitmap();
    TOwned<TLeaveSpy> a(new TLeaveSpy()), b(new TLeaveSpy());
    a->Log = b->Log = &log;
    a->SetParent(parent);
    b->SetParent(parent);
    parent->SetFont(LookFont(3));
    TObject::Free(parent);
    EXPECT_EQ(log, (std::vector<TKivBitmap*>{b.get(), a.get()}));
    EXPECT_EQ(a->GetParent(), nullptr);

    // Freeing a node from inside an iteration of its own children fails at
    // the first child it detaches, and the tree stays as it was.
    TOwned<TKivBitmap> q = Node(), first = Node(q.get());
    TOwned<TWalker> walker(new TWalker());
    walker->SetParent(q.get());
    walker->Victim = q.get();
    q->SetFont(LookFont(1));  // walks q's children under ChildrenLock
    EXPECT_EQ(walker->Text, "TKivBitmap.RemoveChild: Children locked");
    EXPECT_EQ(q->ChildCount(), 2);
    EXPECT_EQ(walker->GetParent(), q.get());
}

TEST_F(KivBitmapTest, TreeChangesWhileChildrenAreWalkedAreRefused) {
    class TAdder : public TKivBitmap {
    public:
        std::string Text;
        TKivBitmap* Extra = nullptr;
        void ApplyColor(uint32_t value) override {
            TKivBitmap::ApplyColor(value);
            if (Extra && GetParent())
                Text = ExceptionText([&] { Extra->SetParent(GetParent()); });
        }
    };
    TOwned<TKivBitmap> p = Node(), extra = Node();
    TOwned<TAdder> adder(new TAdder());
    adder->SetParent(p.get());
    adder->Extra = extra.get();
    p->SetColor(0x123456);
    EXPECT_EQ(adder->Text, "TKivBitmap.AddChild: Children locked");
    EXPECT_EQ(extra->GetParent(), nullptr);
    EXPECT_EQ(p->ChildCount(), 1);
}

// Alignment codes along one axis: parent 100 wide, children 20 wide.
TEST_F(KivBitmapTest, HorizontalAlignmentTable) {
    struct TCase {
        std::vector<uint8_t> codes;
        std::vector<bool> visible;
        std::vector<std::pair<int32_t, int32_t>> expected;  // left, width
    };
    const TCase cases[] = {
        {{1, 1, 3}, {true, true, true}, {{0, 20}, {20, 20}, {80, 20}}},
        {{1, 1, 3, 4}, {true, true, true, true}, {{0, 20}, {20, 20}, {80, 20}, {40, 40}}},
        {{1, 1}, {false, true}, {{0, 20}, {0, 20}}},  // hidden flow child takes no space
        {{1, 2}, {true, true}, {{0, 20}, {50, 20}}},  // centred in what is left
        {{3, 3, 1}, {true, true, true}, {{80, 20}, {60, 20}, {0, 20}}},
        {{5, 6}, {true, true}, {{0, 20}, {80, 20}}},  // pinned: take no space
        {{1, 5, 6, 1}, {true, true, true, true}, {{0, 20}, {20, 20}, {80, 20}, {20, 20}}},
        {{0, 13}, {true, true}, {{7, 20}, {7, 20}}},  // kept
    };
    for (const TCase& c : cases) {
        TOwned<TKivBitmap> p = Node(nullptr, 100, 50);
        std::vector<TOwned<TKivBitmap>> kids;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            kids.push_back(Node(p.get()));
            kids.back()->SetBounds(7, 0, 20, 10);
            kids.back()->SetVisible(c.visible[i]);
            kids.back()->SetAlign(c.codes[i], 0);
        }
        for (size_t i = 0; i < c.codes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case of " << c.codes.size() << " children, child " << i);
            EXPECT_EQ(kids[i]->Left(), c.expected[i].first);
            EXPECT_EQ(kids[i]->Width(), c.expected[i].second);
        }
    }
}

TEST_F(KivBitmapTest, RelativeSizesMarginsAndTheVerticalAxis) {
    struct TCase {
        uint8_t code;
        float factor;
        int32_t marginStart, marginEnd;
        int32_t expectLeft, expectWidth;
    } cases[] = {
        {9, 0.5f, 0, 0, 25, 50},   // 50.5 rounds to the even 50; centred
        {8, 0.25f, 0, 0, 0, 25},   // 25.25
        {10, 0.5f, 0, 0, 51, 50},  // at the end
        {7, 0.5f, 0, 0, 3, 50},    // position kept
        {11, 1.0f, 5, 6, 5, 90},   // (101 - 11) * 1.0 at start + margin
        {12, 1.0f, 5, 6, 5, 90},   // at end - margin
        {9, 0.3f, 0, 0, 35, 30},   // 30.3
        {8, 0.5f, 2, 2, 2, 48},    // (101 - 4) / 2 = 48.5 -> 48
        {4, 1.0f, 3, 4, 3, 94},    // fills between margins
        {1, 1.0f, 3, 4, 3, 20},   {3, 1.0f, 3, 4, 77, 20},
        {2, 1.0f, 3, 4, 40, 20},  // a = 3; 3 + (101 - 3 - 4 - 20) / 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " factor " << c.factor);
        // The same case on both axes.
        TOwned<TKivBitmap> p = Node(nullptr, 101, 101), k = Node(p.get());
        k->SetBounds(3, 3, 20, 20);
        k->SetMargins(c.marginStart, c.marginStart, c.marginEnd, c.marginEnd);
        k->SetAlignEx(c.code, c.code, c.factor, c.factor);
        EXPECT_EQ(k->Left(), c.expectLeft);
        EXPECT_EQ(k->Width(), c.expectWidth);
        EXPECT_EQ(k->Top(), c.expectLeft);
        EXPECT_EQ(k->Height(), c.expectWidth);
    }
}

TEST_F(KivBitmapTest, LayoutFollowsResizeAndRemoval) {
    TOwned<TKivBitmap> p = Node(nullptr, 100, 40), a = Node(p.get()), b = Node(p.get()), fill = Node(p.get());
    a->SetBounds(0, 0, 20, 10);
    a->SetAlign(8, 4);
    a->SetAlignEx(8, 4, 0.25f, 1.0f);
    b->SetBounds(0, 0, 10, 10);
    b->SetAlign(3, 4);
    fill->SetAlign(4, 4);
    EXPECT_EQ(fill->GetBoundsRect(), Rect(25, 0, 90, 40));
    p->SetBounds(0, 0, 200, 60);
    EXPECT_EQ(a->GetBoundsRect(), Rect(0, 0, 50, 60));
    EXPECT_EQ(b->GetBoundsRect(), Rect(190, 0, 200, 60));
    EXPECT_EQ(fill->GetBoundsRect(), Rect(50, 0, 190, 60));
    // Removing a visible flow child re-runs the layout.
    a->SetParent(nullptr);
    EXPECT_EQ(fill->GetBoundsRect(), Rect(0, 0, 190, 60));
    // With the layout disabled nothing moves until it is enabled again.
    p->DisableAlign();
    p->SetBounds(0, 0, 100, 60);
    EXPECT_EQ(b->Left(), 190);
    p->EnableAlign();
    EXPECT_EQ(b->Left(), 90);
}

TEST_F(KivBitmapTest, SizeModesAndImageAlignment) {
    TOwned<TKivBitmap> n = Node(nullptr, 10, 10);
    n->SetImageSize(10, 10);
    n->SetSizeMode(smBoundsFollowImage);
    n->SetPadding(4, 4, 4, 4);
    EXPECT_EQ(n->Width(), 18);
    EXPECT_EQ(n->Height(), 18);
    n->SetImageSize(6, 2);
    EXPECT_EQ(n->GetBoundsRect(), Rect(0, 0, 14, 10));
    EXPECT_EQ(n->ImageLeft(), 4);

    // Image follows the bounds minus the paddings.
    n->SetSizeMode(smImageFollowsBounds);
    n->SetBounds(0, 0, 30, 20);
    EXPECT_EQ(n->ImageWidth(), 22);
    EXPECT_EQ(n->ImageHeight(), 12);

    struct TCase {
        uint8_t align;
        int32_t expectLeft, expectDrawWidth;
    } cases[] = {{1, 2, 5}, {5, 2, 5}, {2, 2 + (10 - 2 - 3 - 5) / 2, 5}, {3, 10 - 3 - 5, 5}, {6, 2, 5},
                 {4, 2, 5}, {0, 99, 5}};
    for (const auto& c : cases) {
        TOwned<TKivBitmap> m = Node(nullptr, 10, 10);
        m->SetImageSize(5, 5);
        m->SetPadding(2, 0, 3, 0);
        m->SetImageAlign(9, 9);
        m->SetImageLeft(99);
        m->SetImageAlign(c.align, 1);
        int32_t left = c.align == 6 ? 10 - 3 - 5 : c.expectLeft;
        int32_t width = c.align == 4 ? 10 - 2 - 3 : c.expectDrawWidth;
        EXPECT_EQ(m->ImageLeft(), left) << int(c.align);
        EXPECT_EQ(m->ImageDrawWidth(), width) << int(c.align);
    }
    // Centring 5 pixels in 10 without padding puts the image at 2.
    TOwned<TKivBitmap> c = Node(nullptr, 10, 10);
    c->SetImageSize(5, 5);
    c->SetImageAlign(2, 2);
    EXPECT_EQ(c->ImageLeft(), 2);
    EXPECT_EQ(c->ImageTop(), 2);
}

TEST_F(KivBitmapTest, InheritedLookFollowsReparenting) {
    TOwned<TKivBitmaps> art1(new TKivBitmaps()), art2(new TKivBitmaps());
    TOwned<TKivBitmap> r1 = Node(), r2 = Node();
    r1->SetFont(LookFont(1));
    r1->SetColors(LookColors(1));
    r1->SetColor(0x112233);
    r1->SetCursor(5);
    r1->SetBitmaps(art1.get());
    r2->SetFont(LookFont(2));
    r2->SetColors(LookColors(2));
    r2->SetColor(0x445566);
    r2->SetCursor(7);
    r2->SetBitmaps(art2.get());

    TOwned<TKivBitmap> sub = Node(), leaf = Node(sub.get()), own = Node(sub.get());
    own->SetColor(0xABCDEF);  // switches ParentColor off
    sub->SetParent(r1.get());
    EXPECT_EQ(leaf->Font(), LookFont(1));
    EXPECT_EQ(leaf->Colors(), LookColors(1));
    EXPECT_EQ(leaf->Color(), 0x112233u);
    EXPECT_EQ(leaf->Cursor(), 5);
    EXPECT_EQ(leaf->Bitmaps(), art1.get());
    EXPECT_EQ(own->Color(), 0xABCDEFu);
    EXPECT_EQ(own->Font(), LookFont(1));

    sub->SetParent(r2.get());
    EXPECT_EQ(leaf->Font(), LookFont(2));
    EXPECT_EQ(leaf->Colors(), LookColors(2));
    EXPECT_EQ(leaf->Color(), 0x445566u);
    EXPECT_EQ(leaf->Cursor(), 7);
    EXPECT_EQ(leaf->Bitmaps(), art2.get());
    EXPECT_EQ(own->Color(), 0xABCDEFu);
    EXPECT_TRUE(leaf->ParentColor());
    EXPECT_FALSE(own->ParentColor());

    // A change at the top reaches every inheriting node, live.
    r2->SetColor(0x010203);
    EXPECT_EQ(leaf->Color(), 0x010203u);
    EXPECT_EQ(own->Color(), 0xABCDEFu);
    // Switching inheritance back on takes the parent's value again.
    own->SetParentColor(true);
    EXPECT_EQ(own->Color(), 0x010203u);

    // Detached, a node keeps what it last inherited.
    sub->SetParent(nullptr);
    EXPECT_EQ(leaf->Font(), LookFont(2));
}

TEST_F(KivBitmapTest, PixelFormatFollowsTheParent) {
    TOwned<TKivBitmap> p = Node(), k = Node(p.get()), fixed = Node(p.get());
    k->SetImageSize(3, 3);
    fixed->SetImageSize(2, 2);
    fixed->SetParentPixelFormat(false);
    p->SetPixelFormat(pf32bit);
    EXPECT_EQ(k->PixelFormat(), pf32bit);
    EXPECT_EQ(k->Image().Stride, 12);
    EXPECT_EQ(fixed->PixelFormat(), pf24bit);
    EXPECT_EQ(ExceptionText([&] { k->ChangeImageSize(1, 1, pf4bit); }),
              "TKivBitmap.ChangeImageSize: Unknown PixelFormat");
}

// A node that counts the parent-resize notices it receives.
class TTracker : public TKivBitmap {
public:
    int Notices = 0;
    void ParentBoundsChanged(TKivBitmap*, bool, bool) override { ++Notices; }
};

TEST_F(KivBitmapTest, TrackingCountTravelsWithAMovedSubtree) {
    TOwned<TKivBitmap> a = Node(), b = Node(), sub = Node();
    TOwned<TTracker> t1(new TTracker()), t2(new TTracker());
    t1->SetParent(sub.get());
    t2->SetParent(sub.get());
    t1->SetTrackParentBounds(true);
    t2->SetTrackParentBounds(true);
    sub->SetTrackParentBounds(true);
    EXPECT_EQ(sub->TrackingCount(), 2);

    sub->SetParent(a.get());
    EXPECT_EQ(a->TrackingCount(), 3);
    a->SetBounds(0, 0, 50, 50);
    EXPECT_EQ(t1->Notices, 1);
    EXPECT_EQ(t2->Notices, 1);

    // Moving the subtree carries its count: the old parent drops it, the new
    // parent's resize notices still reach the trackers.
    sub->SetParent(b.get());
    EXPECT_EQ(a->TrackingCount(), 0);
    EXPECT_EQ(b->TrackingCount(), 3);
    EXPECT_TRUE(sub->TrackParentBounds());
    b->SetBounds(0, 0, 20, 20);
    EXPECT_EQ(t1->Notices, 2);
    EXPECT_EQ(t2->Notices, 2);
    a->SetBounds(0, 0, 10, 10);
    EXPECT_EQ(t1->Notices, 2);

    t2->SetTrackParentBounds(false);
    EXPECT_EQ(b->TrackingCount(), 2);
    EXPECT_EQ(sub->TrackingCount(), 1);
    sub->SetParent(nullptr);
    EXPECT_EQ(b->TrackingCount(), 0);
}

TEST_F(KivBitmapTest, HostRolesAreClearedWhenANodeLeaves) {
    TFakeHost host(50, 50);
    TOwned<TKivBitmap> root = Node(nullptr, 50, 50), child = Node(root.get(), 10, 10);
    host.SetBitmap(root.get());
    EXPECT_EQ(child->GetControl(), &host);
    host.SetCaptured(child.get());
    host.SetFocusedNode(child.get());
    host.SetMouseInside(child.get());
    child->SetParent(nullptr);
    EXPECT_EQ(child->GetControl(), nullptr);
    EXPECT_EQ(host.GetCaptured(), nullptr);
    EXPECT_EQ(host.GetFocused(), nullptr);
    EXPECT_EQ(host.GetMouseInside(), nullptr);
    // A freed root leaves its window.
    TObject::Free(root.release());
    EXPECT_EQ(host.GetBitmap(), nullptr);
}

}  // namespace
