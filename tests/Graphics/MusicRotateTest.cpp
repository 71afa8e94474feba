// The prism transition: its geometry, the layout of the faces per angle and
// per frame, the painted pixels, and how faces leave it.

#include "Graphics/MusicRotate.h"

#include <string>
#include <vector>

#include "Graphics/MusicDisplay.h"
#include "KivBitmapTestHost.h"
#include "KivTest.h"
#include "Platform/Classes/Exception.h"

namespace {

class MusicRotateTest : public KivTest {
protected:
    // A solid face of the given size on the test's observer list.
    TKivBitmap* Face(int32_t width, int32_t height, uint32_t color) {
        auto* face = new TKivBitmap(&m_Objects);
        face->SetImageSize(width, height);
        face->FillRect(TRect{0, 0, width, height}, color);
        return face;
    }

    TKivObjects m_Objects{nullptr};
};

// What the tinting stretch makes of a channel: the documented blend of the
// face toward the colour with weight a.
uint32_t TintChannel(uint32_t face, uint32_t color, uint32_t a) {
    return ((face * (255 - a) + color * a + 128) * 257) >> 16;
}
uint32_t Tint(uint32_t face, uint32_t color, uint32_t a) {
    uint32_t result = 0;
    for (int shift : {0, 8, 16})
        result |= TintChannel((face >> shift) & 0xFF, (color >> shift) & 0xFF, a) << shift;
    return result;
}

TEST(MusicRotateFunctions, EaseWrapAndShade) {
    const struct { double T, Eased; } ease[] = {{0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}};
    for (auto c : ease) EXPECT_DOUBLE_EQ(EaseInOut(c.T), c.Eased) << c.T;

    const struct {
        double Value, Modulus, Wrapped;
    } wrap[] = {{10, 360, 10},  {370, 360, 10},   {-10, 360, 350}, {720, 360, 0}, {360, 360, 0},
                {-720, 360, 0}, {-1e-20, 360, 0}, {5, 0, 5},       {5, -360, 5}};
    for (auto c : wrap)
        EXPECT_DOUBLE_EQ(WrapAngle(c.Value, c.Modulus), c.Wrapped) << c.Value << " " << c.Modulus;

    const struct {
        double A, B;
        int Shade;
    } shade[] = {{0, 0, 0},     {-0.8660254, 0, 120}, {0.5, 0.5, 160},
                 {-0.5, 0, 40}, {1, 1, 255},          {-1, -0.9, 255}};
    for (auto c : shade) EXPECT_EQ(FaceShade(c.A, c.B), c.Shade) << c.A << " " << c.B;
}

TEST_F(MusicRotateTest, GeometryFollowsTheFirstFaceAndNeedsTwoFaces) {
    TKivRotateBitmap rotate;
    EXPECT_EQ(rotate.Width(), 0);
    rotate.AddBitmap(Face(100, 40, 0));
    EXPECT_EQ(rotate.Width(), 0) << "one face is no transition";
    EXPECT_EQ(rotate.Height(), 0);
    EXPECT_EQ(rotate.FaceLeft(), 0);
    TKivBitmap* second = Face(60, 10, 0);
    rotate.AddBitmap(second);
    EXPECT_NEAR(rotate.Radius(), 57.735, 0.0005);
    EXPECT_EQ(rotate.RadiusPixels(), 58);
    EXPECT_EQ(rotate.Width(), 116);
    EXPECT_EQ(rotate.FaceLeft(), 8);
    EXPECT_EQ(rotate.FaceWidth(), 100);
    EXPECT_EQ(rotate.Height(), 40);
    EXPECT_EQ((std::vector<int32_t>{rotate.FaceOrder(0), rotate.FaceOrder(1), rotate.FaceOrder(2)}),
              (std::vector<int32_t>{0, 2, 1}));
    rotate.SetDirection(TKivRotateDirection::Backward);
    EXPECT_EQ((std::vector<int32_t>{rotate.FaceOrder(0), rotate.FaceOrder(1), rotate.FaceOrder(2)}),
              (std::vector<int32_t>{0, 1, 2}));
    rotate.RemoveBitmap(second);
    EXPECT_EQ(rotate.Width(), 0);
    EXPECT_EQ(rotate.Height(), 0);
    EXPECT_EQ(rotate.FaceLeft(), 0);
    EXPECT_EQ(rotate.RadiusPixels(), 58) << "the rest keeps its last value";
}

TEST_F(MusicRotateTest, AnUnknownDirectionIsStoredAndRaisedWithTwoFaces) {
    TKivRotateBitmap rotate;
    rotate.AddBitmap(Face(100, 10, 0));
    const auto unknown = static_cast<TKivRotateDirection>(2);
    rotate.SetDirection(unknown);  // one face: no geometry, nothing to refuse
    EXPECT_EQ(rotate.Direction(), unknown);
    rotate.SetDirection(TKivRotateDirection::Forward);
    rotate.AddBitmap(Face(100, 10, 0));
    try {
        rotate.SetDirection(unknown);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TKivRotateBitmap: Unknown Direction");
    }
    EXPECT_EQ(rotate.Direction(), unknown);
    EXPECT_EQ(rotate.Angle(500, 1000), 0.0);
}

// Golden layouts of two faces of width 100 (RadiusPixels 58). The sides'
// spans depend on the angle only; the direction and the number of faces pick
// the face of each side, and a side without a face shows nothing.
TEST_F(MusicRotateTest, LayoutAtGoldenAngles) {
    using F = TKivRotateFace;
    const F none{};
    const struct {
        TKivRotateDirection Direction;
        int Faces;
        double Angle;
        bool TwoFaces;
        F A, B;
    } cases[] = {
        // Forward: side 2 holds face 1.
        {TKivRotateDirection::Forward, 2, 0, false, {8, 108, 0, 0}, none},
        {TKivRotateDirection::Forward, 2, 30, false, {29, 116, 0, 40}, none},
        {TKivRotateDirection::Forward, 2, 60, true, {8, 58, 1, 120}, {58, 108, 0, 120}},
        {TKivRotateDirection::Forward, 2, 90, true, {0, 87, 1, 40}, {87, 87, 0, 160}},
        {TKivRotateDirection::Forward, 2, 120, false, {8, 108, 1, 0}, none},
        {TKivRotateDirection::Forward, 2, 150, false, {29, 116, 1, 40}, none},
        {TKivRotateDirection::Forward, 3, 0, false, {8, 108, 0, 0}, none},
        {TKivRotateDirection::Forward, 3, 30, false, {29, 116, 0, 40}, none},
        {TKivRotateDirection::Forward, 3, 60, true, {8, 58, 1, 120}, {58, 108, 0, 120}},
        {TKivRotateDirection::Forward, 3, 90, true, {0, 87, 1, 40}, {87, 87, 0, 160}},
        {TKivRotateDirection::Forward, 3, 120, false, {8, 108, 1, 0}, none},
        {TKivRotateDirection::Forward, 3, 150, false, {29, 116, 1, 40}, none},
        // Side 1 holds face 2 going forward: with two faces it shows nothing.
        {TKivRotateDirection::Forward, 3, 240, false, {8, 108, 2, 0}, none},
        {TKivRotateDirection::Forward, 2, 240, false, none, none},
        // Backward: side 2 holds face 2, which two faces do not have.
        {TKivRotateDirection::Backward, 2, 0, false, {8, 108, 0, 0}, none},
        {TKivRotateDirection::Backward, 2, 30, false, {29, 116, 0, 40}, none},
        {TKivRotateDirection::Backward, 2, 60, false, {58, 108, 0, 120}, none},
        {TKivRotateDirection::Backward, 2, 90, false, {87, 87, 0, 160}, none},
        {TKivRotateDirection::Backward, 2, 120, false, none, none},
        {TKivRotateDirection::Backward, 2, 150, false, none, none},
        {TKivRotateDirection::Backward, 2, 240, false, {8, 108, 1, 0}, none},
        {TKivRotateDirection::Backward, 3, 0, false, {8, 108, 0, 0}, none},
        {TKivRotateDirection::Backward, 3, 30, false, {29, 116, 0, 40}, none},
        {TKivRotateDirection::Backward, 3, 60, true, {8, 58, 2, 120}, {58, 108, 0, 120}},
        {TKivRotateDirection::Backward, 3, 90, true, {0, 87, 2, 40}, {87, 87, 0, 160}},
        {TKivRotateDirection::Backward, 3, 120, false, {8, 108, 2, 0}, none},
        {TKivRotateDirection::Backward, 3, 150, false, {29, 116, 2, 40}, none},
    };
    for (const auto& c : cases) {
        TKivRotateBitmap rotate;
        for (int i = 0; i < c.Faces; ++i) rotate.AddBitmap(Face(100, 10, 0));
        rotate.SetDirection(c.Direction);
        const TKivRotateLayout layout = rotate.LayoutAt(c.Angle);
        const std::string what = "direction " + std::to_string(int(c.Direction)) + ", " +
                                 std::to_string(c.Faces) + " faces, " + std::to_string(int(c.Angle)) +
                                 " degrees";
        EXPECT_EQ(layout.TwoFaces, c.TwoFaces) << what;
        EXPECT_EQ(layout.A, c.A) << what << ": A " << layout.A.X1 << ".." << layout.A.X2 << " face "
                                 << layout.A.Face << " shade " << int(layout.A.Shade);
        EXPECT_EQ(layout.B, c.B) << what << ": B " << layout.B.X1 << ".." << layout.B.X2 << " face "
                                 << layout.B.Face << " shade " << int(layout.B.Shade);
    }
}

// The angle of a frame: the eased share of the turn, with late frames and
// durations of 0 ending on the final face instead of turning on or dividing
// by zero.
TEST_F(MusicRotateTest, AngleOfAFrame) {
    const struct {
        TKivRotateDirection Direction;
        int Faces;
        int32_t Position, Duration;
        double Angle;
    } cases[] = {
        {TKivRotateDirection::Forward, 2, 0, 1000, 0},
        {TKivRotateDirection::Forward, 2, 500, 1000, 60},
        {TKivRotateDirection::Forward, 2, 1000, 1000, 120},
        {TKivRotateDirection::Forward, 2, 2500, 1000, 120},
        {TKivRotateDirection::Forward, 2, -40, 1000, 0},
        {TKivRotateDirection::Forward, 2, 7, 0, 120},
        {TKivRotateDirection::Forward, 2, 0, -3, 120},
        {TKivRotateDirection::Forward, 3, 1000, 1000, 240},
        {TKivRotateDirection::Forward, 4, 1000, 1000, 0},
        {TKivRotateDirection::Backward, 2, 0, 1000, 0},
        {TKivRotateDirection::Backward, 2, 500, 1000, 300},
        {TKivRotateDirection::Backward, 2, 1000, 1000, 240},
        {TKivRotateDirection::Backward, 2, 9000, 1000, 240},
        {TKivRotateDirection::Backward, 3, 1000, 1000, 120},
    };
    for (const auto& c : cases) {
        TKivRotateBitmap rotate;
        for (int i = 0; i < c.Faces; ++i) rotate.AddBitmap(Face(100, 10, 0));
        rotate.SetDirection(c.Direction);
        EXPECT_NEAR(rotate.Angle(c.Position, c.Duration), c.Angle, 1e-9)
            << int(c.Direction) << " " << c.Faces << " " << c.Position << "/" << c.Duration;
    }
    // Both directions end flat on face 1.
    for (auto direction : {TKivRotateDirection::Forward, TKivRotateDirection::Backward}) {
        TKivRotateBitmap rotate;
        rotate.AddBitmap(Face(100, 10, 0));
        rotate.AddBitmap(Face(100, 10, 0));
        rotate.SetDirection(direction);
        const TKivRotateLayout end = rotate.LayoutFaces(1000, 1000);
        EXPECT_FALSE(end.TwoFaces);
        EXPECT_EQ(end.A, (TKivRotateFace{8, 108, 1, 0})) << int(direction);
        EXPECT_EQ(rotate.LayoutFaces(0, 1000).A, (TKivRotateFace{8, 108, 0, 0})) << int(direction);
    }
}

class MusicRotatePaintTest : public MusicRotateTest {
protected:
    static constexpr uint32_t Old = 0x00A0B0C0, New = 0x00306090, Fill = 0x00102030, Sentinel = 0x00777777;

    void SetUp() override {
        MusicRotateTest::SetUp();
        m_Rotate.AddBitmap(Face(100, 20, Old));
        m_Rotate.AddBitmap(Face(100, 20, New));
    }
    TOwned<TKivBitmap> Target(int32_t width, int32_t height) {
        TOwned<TKivBitmap> target(new TKivBitmap());
        target->SetImageSize(width, height);
        target->FillRect(TRect{0, 0, width, height}, Sentinel);
        return target;
    }
    // Row y of target as runs: (first column, colour) where the colour changes.
    using TRuns = std::vector<std::pair<int32_t, uint32_t>>;
    static TRuns Runs(TKivBitmap& target, int32_t y) {
        TRuns runs;
        for (int32_t x = 0; x < target.ImageWidth(); ++x) {
            const uint32_t c = target.GetPixel(x, y);
            if (runs.empty() || runs.back().second != c)
                runs.push_back({x, c});
        }
        return runs;
    }

    TKivRotateBitmap m_Rotate;
};

TEST_F(MusicRotatePaintTest, FramesShowTintedFacesAndSideBandsInTheColour) {
    TOwned<TKivBitmap> target = Target(120, 20);
    // Start: the old face flat, untinted, bands on both sides; columns past
    // Width are not the transition's.
    m_Rotate.PaintTo(target.get(), 0, 1000, Fill);
    for (int32_t y : {0, 19})
        EXPECT_EQ(Runs(*target, y), (TRuns{{0, Fill}, {8, Old}, {108, Fill}, {116, Sentinel}}));
    // Half way (60 degrees): the new face comes in from the left, both turned
    // away by the same shade 120.
    m_Rotate.PaintTo(target.get(), 500, 1000, Fill);
    EXPECT_EQ(
        Runs(*target, 10),
        (TRuns{
            {0, Fill}, {8, Tint(New, Fill, 120)}, {58, Tint(Old, Fill, 120)}, {108, Fill}, {116, Sentinel}}));
    // Past the end: the new face flat, never turned on.
    m_Rotate.PaintTo(target.get(), 4000, 1000, Fill);
    EXPECT_EQ(Runs(*target, 5), (TRuns{{0, Fill}, {8, New}, {108, Fill}, {116, Sentinel}}));
    // A duration of 0 is a finished transition.
    target->FillRect(TRect{0, 0, 120, 20}, Sentinel);
    m_Rotate.PaintTo(target.get(), 0, 0, Fill);
    EXPECT_EQ(Runs(*target, 5), (TRuns{{0, Fill}, {8, New}, {108, Fill}, {116, Sentinel}}));
}

// A face that dims only when copied out turns as it is shown: the frames are
// those of the same face dimming its buffer.
TEST_F(MusicRotateTest, ADimmedFaceTurnsAsShown) {
    auto face = [&](uint32_t color, bool onCopy) {
        auto* view = new TKivDarkenBitmap(&m_Objects);
        view->SetBounds(0, 0, 100, 20);
        view->SetColor(color);
        view->SetBuffered(true);
        view->SetDarkenOnCopy(onCopy);
        auto* child = new TKivBitmap(&m_Objects);
        child->SetParent(view);
        child->SetBounds(0, 0, 30, 20);
        child->SetColor(0x00306090);
        view->SetDarken(100);
        return view;
    };
    std::vector<uint32_t> frames[2];
    for (bool onCopy : {false, true}) {
        TKivRotateBitmap rotate;
        rotate.AddBitmap(face(0x00A0B0C0, onCopy));
        rotate.AddBitmap(face(0x00102030, onCopy));
        TOwned<TKivBitmap> target(new TKivBitmap());
        target->SetImageSize(116, 20);
        for (int32_t position : {0, 300, 500, 1000}) {
            rotate.PaintTo(target.get(), position, 1000, 0x00112233);
            for (int32_t x = 0; x < 116; ++x) frames[onCopy].push_back(target->GetPixel(x, 10));
        }
    }
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[1][40], Tint(0x00A0B0C0, 0, 100)) << "the first face, flat and dimmed";
}

TEST_F(MusicRotatePaintTest, ATargetSmallerThanTheFrameIsLeftUntouched) {
    for (auto [width, height] : {std::pair{115, 20}, {116, 19}, {0, 0}}) {
        TOwned<TKivBitmap> target = Target(width, height);
        m_Rotate.PaintTo(target.get(), 500, 1000, Fill);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) ASSERT_EQ(target->GetPixel(x, y), Sentinel) << x << "," << y;
    }
}

// The pixel routines read a face in the target's layout: a face of another
// format is not drawn (a one-byte face would be read far past its end).
TEST_F(MusicRotatePaintTest, AFaceOfAnotherPixelFormatIsNotDrawn) {
    TKivBitmap* narrow = Face(100, 20, 0);
    narrow->ChangeImageSize(100, 20, pf8bit);
    TKivRotateBitmap rotate;
    rotate.AddBitmap(Face(100, 20, Old));
    rotate.AddBitmap(narrow);
    TOwned<TKivBitmap> target = Target(116, 20);
    rotate.PaintTo(target.get(), 1000, 1000, Fill);
    EXPECT_EQ(Runs(*target, 3), (TRuns{{0, Fill}, {8, Sentinel}, {108, Fill}}));
}

TEST_F(MusicRotateTest, FacesThatGoLeaveTheTransition) {
    TKivBitmap* a = Face(100, 10, 0);
    TKivBitmap* b = Face(100, 10, 0);
    TKivBitmap* c = Face(80, 10, 0);
    TKivRotateBitmap rotate;
    rotate.AddBitmap(a);
    rotate.AddBitmap(b);
    rotate.AddBitmap(c);
    rotate.AddBitmap(b);
    // Removing one face of the list must not stop following the others.
    rotate.RemoveBitmap(a);
    ASSERT_EQ(rotate.FaceCount(), 3);
    EXPECT_EQ(rotate.FaceWidth(), 100);
    TObject::Free(b);  // both of its places go
    ASSERT_EQ(rotate.FaceCount(), 1);
    EXPECT_EQ(rotate.Bitmaps(0), c);
    EXPECT_EQ(rotate.Width(), 0);
    rotate.AddBitmap(a);
    EXPECT_EQ(rotate.FaceWidth(), 80);
    TObject::Free(c);
    TObject::Free(a);
    EXPECT_EQ(rotate.FaceCount(), 0);
    rotate.RemoveBitmap(a);  // absent: ignored
}

TEST_F(MusicRotateTest, TheTransitionMayGoBeforeItsFaces) {
    auto* rotate = new TKivRotateBitmap(&m_Objects);
    TKivBitmap* a = Face(100, 10, 0);
    rotate->AddBitmap(a);
    rotate->AddBitmap(Face(100, 10, 0));
    TObject::Free(rotate);
    // The faces' list no longer calls the freed transition (ASan would see it).
    TObject::Free(a);
    m_Objects.Notify(true);
    EXPECT_EQ(m_Objects.Count(), 0);
}

}  // namespace
