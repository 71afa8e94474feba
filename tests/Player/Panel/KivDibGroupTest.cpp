#include "Player/Panel/KivDibGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/Classes/Exception.h"

namespace {

std::unique_ptr<TKivDib> Solid(int32_t width, int32_t height, uint32_t color) {
    auto dib = std::make_unique<TKivDib>();
    dib->SetSize(width, height);
    dib->FillRect(0, 0, width, height, color);
    return dib;
}

uint8_t BlueAt(const TKivDib& dib, int32_t x, int32_t y) {
    return dib.Row(y)[x * 3];
}

// Records what a group hands to a pad key.
class TRecordingKey : public TKivDib, public IKivGroupHot {
public:
    TRecordingKey() {
        SetSize(20, 4);
        FillRect(0, 0, 20, 4, 0);
    }
    bool SetGroupHot(bool value) override {
        const bool changed = value != m_Hot;
        m_Hot = value;
        return changed;
    }
    bool MouseMove(TShiftState, int32_t x, int32_t y) override {
        m_Seen.push_back({x, y});
        return false;
    }
    bool MouseDown(TMouseButton, TShiftState, int32_t, int32_t) override { return false; }
    bool MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { return false; }

    bool m_Hot = false;
    std::vector<std::pair<int32_t, int32_t>> m_Seen;
};

}  // namespace

TEST(KivDibGroup, StacksItemsAndDimsOverBlack) {
    auto top = Solid(10, 2, 0x0000C8);    // blue 0, red 200
    auto bottom = Solid(6, 3, 0xC80000);  // blue 200
    TKivDibVGroup column;
    column.Items().Add(top.get());
    column.Items().Add(bottom.get());
    column.Rebuild();
    EXPECT_EQ(column.GetWidth(), 10);
    EXPECT_EQ(column.GetHeight(), 5);
    EXPECT_FALSE(column.Items().GetChanged());
    EXPECT_EQ(BlueAt(column, 0, 2), 200);
    column.SetDim(35);
    // 200 x (256 - 35) div 256 over black
    EXPECT_EQ(BlueAt(column, 5, 4), 172);
    EXPECT_EQ(BlueAt(column, 7, 4), 0);  // beside the narrower item: black
    EXPECT_EQ(bottom->GetTransparency(), 0);

    TKivDibHGroup row;
    row.Items().Add(top.get());
    row.Items().Add(bottom.get());
    row.Rebuild();
    EXPECT_EQ(row.GetWidth(), 16);
    EXPECT_EQ(row.GetHeight(), 3);
    EXPECT_EQ(BlueAt(row, 10, 2), 200);
}

TEST(KivDibGroup, RoutesEventsAlongTheStackingAxis) {
    TRecordingKey left, right;
    TKivDibHGroup row;
    row.Items().Add(&left);
    row.Items().Add(&right);
    row.Rebuild();
    row.MouseMove(0, 13, 2);
    // Both items get the event; the second one shifted by the first view's width.
    ASSERT_EQ(left.m_Seen.size(), 1u);
    ASSERT_EQ(right.m_Seen.size(), 1u);
    EXPECT_EQ(left.m_Seen[0], (std::pair<int32_t, int32_t>{13, 2}));
    EXPECT_EQ(right.m_Seen[0], (std::pair<int32_t, int32_t>{3, 2}));
}

TEST(KivDibGroup, GroupHotWithTheLeftButtonCountsOnlyAfterAPressInside) {
    TRecordingKey key;
    TKivDibVGroup pad;
    pad.Items().Add(&key);
    pad.Rebuild();  // view 10 x 4
    struct TStep {
        const char* What;
        int Kind;  // 0 move, 1 down, 2 up
        TShiftState Shift;
        int32_t X, Y;
        bool Hot, Changed;
    };
    const TStep steps[] = {
        {"move inside", 0, 0, 3, 1, true, true},
        {"move outside", 0, 0, 10, 1, false, true},
        {"drag in from outside", 0, ssLeft, 3, 1, false, false},
        {"press inside", 1, ssLeft, 3, 1, true, true},
        {"drag out", 0, ssLeft, 3, 4, false, true},
        {"drag back", 0, ssLeft, 3, 3, true, true},
        {"release", 2, 0, 3, 3, true, false},
        {"drag after release", 0, ssLeft, 3, 3, false, true},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.What);
        bool changed = false;
        if (s.Kind == 0)
            changed = pad.MouseMove(s.Shift, s.X, s.Y);
        else if (s.Kind == 1)
            changed = pad.MouseDown(mbLeft, s.Shift, s.X, s.Y);
        else
            changed = pad.MouseUp(mbLeft, s.Shift, s.X, s.Y);
        EXPECT_EQ(key.m_Hot, s.Hot);
        EXPECT_EQ(changed, s.Changed);
    }
}

namespace {

struct TFrameRow {
    int32_t Index;
    bool TwoFaces;
    int32_t LeftA, RightA, FaceA, LeftB, RightB, FaceB;
};

void ExpectFrames(TKivDibRotate& rotor, const std::vector<TFrameRow>& rows) {
    for (const TFrameRow& r : rows) {
        SCOPED_TRACE(r.Index);
        const TKivDibRotate::TFrame& f = rotor.GetFrame(r.Index);
        EXPECT_EQ(f.TwoFaces, r.TwoFaces);
        EXPECT_EQ(f.LeftA, r.LeftA);
        EXPECT_EQ(f.RightA, r.RightA);
        EXPECT_EQ(f.FaceA, r.FaceA);
        if (r.TwoFaces) {
            EXPECT_EQ(f.LeftB, r.LeftB);
            EXPECT_EQ(f.RightB, r.RightB);
            EXPECT_EQ(f.FaceB, r.FaceB);
        }
    }
}

}  // namespace

class KivDibRotateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Front = Solid(136, 2, 0xFF0000);  // blue 255
        m_Back = Solid(136, 2, 0x000080);   // blue 0
        m_Rotor.Faces().Add(m_Front.get());
        m_Rotor.Faces().Add(m_Back.get());
        m_Rotor.SetSteps(10);
    }

    std::unique_ptr<TKivDib> m_Front, m_Back;
    TKivDibRotate m_Rotor;
};

TEST_F(KivDibRotateTest, ForwardTurnGoldenTable) {
    m_Rotor.Prepare();
    EXPECT_EQ(m_Rotor.GetFrameCount(), 11);
    EXPECT_EQ(m_Rotor.GetWidth(), 79);  // 68 / sin 60 = 78.52
    EXPECT_EQ(m_Rotor.GetHeight(), 2);
    EXPECT_EQ(m_Rotor.GetView(), &m_Rotor);
    // Frame 0 is face 0 alone over 68 columns; the last one face 1 alone.
    ExpectFrames(m_Rotor, {{0, false, 5, 73, 0, 0, 0, 0},
                           {1, false, 6, 74, 0, 0, 0, 0},
                           {2, false, 9, 76, 0, 0, 0, 0},
                           {3, false, 15, 78, 0, 0, 0, 0},
                           {4, true, 15, 25, 1, 25, 78, 0},
                           {5, true, 5, 39, 1, 39, 73, 0},
                           {6, true, 0, 53, 1, 53, 63, 0},
                           {7, false, 0, 63, 1, 0, 0, 0},
                           {8, false, 2, 69, 1, 0, 0, 0},
                           {9, false, 4, 72, 1, 0, 0, 0},
                           {10, false, 5, 73, 1, 0, 0, 0}});
}

TEST_F(KivDibRotateTest, BackwardTurnGoldenTable) {
    m_Rotor.SetDirection(-1);
    m_Rotor.Prepare();
    EXPECT_EQ(m_Rotor.GetFrameCount(), 11);
    // The mirror image: face 1 comes in from the other side.
    ExpectFrames(m_Rotor, {{0, false, 5, 73, 0, 0, 0, 0},
                           {1, false, 4, 72, 0, 0, 0, 0},
                           {2, false, 2, 69, 0, 0, 0, 0},
                           {3, false, 0, 63, 0, 0, 0, 0},
                           {4, true, 0, 53, 0, 53, 63, 1},
                           {5, true, 5, 39, 0, 39, 73, 1},
                           {6, true, 15, 25, 0, 25, 78, 1},
                           {7, false, 15, 78, 1, 0, 0, 0},
                           {8, false, 9, 76, 1, 0, 0, 0},
                           {9, false, 6, 74, 1, 0, 0, 0},
                           {10, false, 5, 73, 1, 0, 0, 0}});
}

TEST_F(KivDibRotateTest, FramesDrawTheirFacesAndFinish) {
    m_Rotor.Prepare();
    int32_t frames = 0;
    while (!m_Rotor.Finished()) {
        int32_t left = -1, right = -1;
        ASSERT_TRUE(m_Rotor.NextFrame(left, right));
        const TKivDibRotate::TFrame& f = m_Rotor.GetFrame(m_Rotor.GetFrameIndex());
        for (int32_t x = f.LeftA; x < f.RightA; ++x)
            EXPECT_EQ(BlueAt(m_Rotor, x, 1), f.FaceA == 0 ? 255 : 0) << x;
        if (f.TwoFaces) {
            for (int32_t x = f.LeftB; x < f.RightB; ++x)
                EXPECT_EQ(BlueAt(m_Rotor, x, 1), f.FaceB == 0 ? 255 : 0) << x;
        }
        EXPECT_GE(left, 0);
        EXPECT_LE(right, m_Rotor.GetWidth());
        m_Rotor.Advance();
        ++frames;
    }
    EXPECT_EQ(frames, 11);
    int32_t left = 0, right = 0;
    EXPECT_FALSE(m_Rotor.NextFrame(left, right));
}

TEST_F(KivDibRotateTest, RefusesStepsBeyondTheFrameTable) {
    m_Rotor.SetSteps(1024);
    EXPECT_THROW(m_Rotor.Prepare(), Exception);
    m_Rotor.SetSteps(0);
    EXPECT_THROW(m_Rotor.Prepare(), Exception);
    m_Rotor.SetSteps(1023);
    EXPECT_NO_THROW(m_Rotor.Prepare());
    EXPECT_EQ(m_Rotor.GetFrameCount(), 1024);
    TKivDibRotate lonely;
    lonely.Faces().Add(m_Front.get());
    EXPECT_THROW(lonely.Prepare(), Exception);
}
