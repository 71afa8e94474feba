// A turn drawn frame by frame straight into the back buffer must leave there,
// after every frame, the bytes that drawing the frame into the rotator and
// copying the whole rotator leave: the columns no face covers keep what the
// frames before left. The rotator's own image must catch up before it is
// drawn elsewhere.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Player/Panel/KivDibGroup.h"

namespace {

void Randomize(uint8_t* bytes, size_t count, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(byte(random));
}

// Random rows, most repeating an earlier one, as panel artwork does (so
// both the narrowed rows and the copied ones are drawn).
std::unique_ptr<TKivDib> Artwork(int32_t width, int32_t height, std::mt19937& random) {
    auto dib = std::make_unique<TKivDib>();
    dib->SetSize(width, height);
    const size_t bytes = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y) {
        if (y > 0 && y % 3 != 0)
            std::memcpy(dib->Row(y), dib->Row(y - 1 - (y % 7 == 2 ? 1 : 0)), bytes);
        else
            Randomize(dib->Row(y), bytes, random);
    }
    return dib;
}

std::vector<uint8_t> Pixels(TKivDibBitmap& bitmap) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        pixels.insert(pixels.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.GetWidth() * 3);
    return pixels;
}

std::vector<uint8_t> Pixels(const TKivDib& dib) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < dib.GetHeight(); ++y)
        pixels.insert(pixels.end(), dib.Row(y), dib.Row(y) + dib.GetWidth() * 3);
    return pixels;
}

struct TCase {
    int32_t Direction, Steps;
    int32_t TargetWidth, TargetHeight, Top;  // the rotator is 79 x 40
    bool EmptyFace;                          // a placeholder as the second face
    int32_t MoveAt;                          // from this frame on one row lower; -1 never
};

TEST(KivDibRotateDrawFrame, LeavesTheBytesOfTheFrameAndACopyOfTheRotator) {
    const TCase cases[] = {
        {1, 20, 79, 40, 0, false, -1},    // the panel's own case
        {-1, 20, 79, 60, 12, false, -1},  // below other items
        {1, 10, 70, 50, 30, false, -1},   // clipped right and below
        {-1, 7, 120, 45, 3, true, -1},    // a wider target; a placeholder face
        {1, 20, 79, 80, 5, false, 9},     // moved halfway: drawn whole again there
    };
    std::mt19937 random(58);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.Direction << ", steps " << c.Steps << ", target "
                                        << c.TargetWidth << " x " << c.TargetHeight << " at " << c.Top);
        auto front = Artwork(136, 40, random);
        std::unique_ptr<TKivDib> back = Artwork(136, 40, random);
        if (c.EmptyFace) {
            back = std::make_unique<TKivDibEmpty>();
            back->SetSize(136, 40);
            back->SetColor(0x123456);
        }
        // The old way (NextFrame, then the whole rotator copied) beside the
        // new one, on equal targets.
        TKivDibRotate copied, direct;
        TKivDibBitmap copiedTarget, directTarget;
        for (TKivDibRotate* rotator : {&copied, &direct}) {
            rotator->Faces().Add(front.get());
            rotator->Faces().Add(back.get());
            rotator->SetSteps(c.Steps);
            rotator->SetDirection(c.Direction);
            rotator->Prepare();
        }
        ASSERT_EQ(direct.GetWidth(), 79);
        for (TKivDibBitmap* target : {&copiedTarget, &directTarget})
            SetFormatAndSize(*target, c.TargetWidth, c.TargetHeight, 24);
        Randomize(copiedTarget.ScanLine(c.TargetHeight - 1),
                  static_cast<size_t>(KivBitmapBufferSize(copiedTarget)), random);
        std::memcpy(directTarget.ScanLine(c.TargetHeight - 1), copiedTarget.ScanLine(c.TargetHeight - 1),
                    static_cast<size_t>(KivBitmapBufferSize(copiedTarget)));
        while (!direct.Finished()) {
            const int32_t frame = direct.GetFrameIndex();
            const int32_t top = c.MoveAt >= 0 && frame >= c.MoveAt ? c.Top + 1 : c.Top;
            // Every third frame twice, as a late frame is.
            for (int32_t again = 0; again < (frame % 3 == 1 ? 2 : 1); ++again) {
                SCOPED_TRACE(testing::Message() << "frame " << frame);
                int32_t left = -1, right = -1, directLeft = -1, directRight = -1;
                ASSERT_TRUE(copied.NextFrame(left, right));
                copied.Draw(&copiedTarget, 0, top, copied.GetWidth(), copied.GetHeight(), 0, 0);
                ASSERT_TRUE(direct.DrawFrame(directTarget, top, directLeft, directRight));
                EXPECT_EQ(directLeft, left);
                EXPECT_EQ(directRight, right);
                ASSERT_EQ(Pixels(directTarget), Pixels(copiedTarget));
            }
            copied.Advance();
            direct.Advance();
        }
        int32_t left = 0, right = 0;
        EXPECT_FALSE(direct.DrawFrame(directTarget, c.Top, left, right));
        // Drawn elsewhere, the rotator shows every frame it drew.
        TKivDib copiedImage, directImage;
        for (TKivDib* image : {&copiedImage, &directImage}) image->SetSize(79, 40);
        copied.Draw(&copiedImage, 0, 0, 79, 40, 0, 0);
        direct.Draw(&directImage, 0, 0, 79, 40, 0, 0);
        EXPECT_EQ(Pixels(directImage), Pixels(copiedImage));
        EXPECT_EQ(Pixels(direct), Pixels(copied));
    }
}

// A rotator drawn elsewhere in the middle of a turn (a repaint) catches up
// first and goes on drawing straight into the target afterwards; a frame
// drawn into its image alone reaches the target with the next frame.
TEST(KivDibRotateDrawFrame, ARepaintInTheMiddleShowsTheFramesSoFar) {
    std::mt19937 random(79);
    auto front = Artwork(136, 30, random), back = Artwork(136, 30, random);
    TKivDibRotate copied, direct;
    for (TKivDibRotate* rotator : {&copied, &direct}) {
        rotator->Faces().Add(front.get());
        rotator->Faces().Add(back.get());
        rotator->SetSteps(20);
        rotator->Prepare();
    }
    TKivDibBitmap copiedTarget, directTarget;
    for (TKivDibBitmap* target : {&copiedTarget, &directTarget}) {
        SetFormatAndSize(*target, 79, 30, 24);
        FillBitmapRect(*target, 0, 0, 79, 30, 0x204060);
    }
    auto sameImages = [&] {
        TKivDib copiedImage, directImage;
        for (TKivDib* image : {&copiedImage, &directImage}) image->SetSize(79, 30);
        copied.Draw(&copiedImage, 0, 0, 79, 30, 0, 0);
        direct.Draw(&directImage, 0, 0, 79, 30, 0, 0);
        return Pixels(directImage) == Pixels(copiedImage);
    };
    for (int32_t frame = 0; frame <= 20; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        int32_t left = 0, right = 0;
        copied.NextFrame(left, right);
        if (frame == 6) {
            direct.NextFrame(left, right);
        } else {
            copied.Draw(&copiedTarget, 0, 0, 79, 30, 0, 0);
            direct.DrawFrame(directTarget, 0, left, right);
        }
        if (frame == 11) {
            ASSERT_TRUE(sameImages());
        }
        ASSERT_EQ(Pixels(directTarget), Pixels(copiedTarget));
        copied.Advance();
        direct.Advance();
    }
    EXPECT_TRUE(sameImages());
}

}  // namespace
