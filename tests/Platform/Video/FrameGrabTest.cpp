// The still a video's thumbnail shows: the frame at a tenth of the duration,
// the first frame where no position can be sought, and an abort.

#include <gtest/gtest.h>

#include "ClipFixtures.h"
#include "KivTest.h"
#include "Platform/Video/MediaInput.h"

using namespace Platform::Video;
using namespace KivClipFixtures;

class FrameGrabTest : public KivTest {};

TEST_F(FrameGrabTest, TheFrameAtTheFractionIsTaken) {
    struct TCase {
        TClipKind Kind;
        const char* Name;
        double Fraction;
        int Frame;
    };
    // 50 frames of 40 ms: a tenth is 200 ms, frame 5; 0 is the first frame.
    for (const TCase& c :
         {TCase{TClipKind::MjpegAvi, "a.avi", 0.1, 5}, TCase{TClipKind::H264Mp4, "b.mp4", 0.1, 5},
          TCase{TClipKind::H264Mp4, "c.mp4", 0.5, 25}, TCase{TClipKind::MjpegAvi, "d.avi", 0, 0}}) {
        SCOPED_TRACE(c.Name);
        TClipShape shape;
        shape.Kind = c.Kind;
        std::string error;
        ASSERT_TRUE(WriteClip(DriveC() + "/" + c.Name, shape, error)) << error;
        std::unique_ptr<TMediaInput> input = TMediaInput::OpenPath(std::string("C:\\") + c.Name, error);
        ASSERT_TRUE(input) << error;
        TVideoPicture picture;
        ASSERT_TRUE(GrabVideoFrame(*input, c.Fraction, nullptr, picture, error)) << error;
        EXPECT_EQ(picture.Width, 160);
        EXPECT_EQ(picture.Height, 120);
        EXPECT_EQ(ReadFrameStamp(picture.Pixels.data(), picture.Width, picture.Height, picture.Stride),
                  c.Frame);
    }
}

TEST_F(FrameGrabTest, AnAbortedGrabAndAFileWithoutVideoFail) {
    TClipShape shape;
    std::string error;
    ASSERT_TRUE(WriteClip(DriveC() + "/a.avi", shape, error)) << error;
    std::unique_ptr<TMediaInput> input = TMediaInput::OpenPath("C:\\a.avi", error);
    ASSERT_TRUE(input) << error;
    std::atomic<bool> abort{true};
    TVideoPicture picture;
    EXPECT_FALSE(GrabVideoFrame(*input, 0.1, &abort, picture, error));
    EXPECT_EQ(error, "aborted");
    EXPECT_FALSE(TMediaInput::OpenPath("C:\\missing.avi", error));
    EXPECT_FALSE(TMediaInput::OpenBytes(std::vector<uint8_t>(100, 0), error));
}
