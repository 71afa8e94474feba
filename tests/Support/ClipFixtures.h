#pragma once
// Video clips made by libavcodec's encoders for the video engine's tests and
// benchmark: every frame carries its number as a row of black and white
// blocks across its top half (bit 0 leftmost), which survives lossy coding, so
// a test reads back which frame it was shown. The bottom half is the solid
// colour asked for. Sound, where the container has some, is a quiet tone.

#include <cstdint>
#include <string>

namespace KivClipFixtures {

enum class TClipKind {
    MpegPs,     // MPEG-1 video with MP2 sound in an MPEG program stream (.mpg)
    MjpegAvi,   // MJPEG video in AVI, no sound (.avi)
    H264Mp4,    // H.264 (libx264) with AAC sound in MP4 (.mp4)
    H264Video,  // H.264 alone in MP4, for the benchmark
    MjpegRaw,   // bare MJPEG frames one after another: no index, no duration (.mjpeg)
};

struct TClipShape {
    TClipKind Kind = TClipKind::MjpegAvi;
    int Width = 160;
    int Height = 120;
    int FramesPerSecond = 25;
    int Frames = 50;
    int KeyFrameInterval = 10;
    // The bottom half's colour.
    uint8_t Red = 60, Green = 120, Blue = 200;
    // Every frame the solid colour (no stamp): golden pixels for thumbnails.
    bool Solid = false;
};

// Writes the clip to a native path; false with error set when an encoder or
// the muxer is missing or refuses.
bool WriteClip(const std::string& nativePath, const TClipShape& shape, std::string& error);

// How many frames libavcodec decodes from the clip's video, read plainly
// (the oracle the engine's tests compare with: an encoder may leave a frame
// the decoder cannot show). -1 when the file does not open.
int CountDecodableFrames(const std::string& nativePath);

// The frame number stamped into a picture given as 24-bit rows bottom-up
// (BGR); -1 when the blocks are unreadable.
int ReadFrameStamp(const uint8_t* pixels, int width, int height, int stride);

// Bits in the stamp: frame numbers 0 .. 2^StampBits - 1.
constexpr int StampBits = 10;

}  // namespace KivClipFixtures
