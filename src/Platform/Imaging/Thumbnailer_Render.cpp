// Continues Thumbnailer.h: the picture's road from the file to the box, and a
// video's frame's.

#include <algorithm>
#include <cstring>

#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/ImageTagger.h"
#include "Platform/Imaging/Thumbnailer.h"
#include "Platform/Video/MediaInput.h"

namespace Platform::Imaging {

namespace {

// Where a video's thumbnail frame is taken: past a fade-in or a title, early
// enough to show what the clip is about.
constexpr double VideoThumbnailFraction = 0.1;

// Orientations 5 to 8 turn the picture by a quarter: its width becomes the height.
bool SwapsSides(uint16_t orientation) {
    return orientation >= 5 && orientation <= 8;
}

// The stored pixel (of a width x height picture) shown at (x, y) of the
// turned picture, for each EXIF orientation.
void StoredPixelOf(uint16_t orientation, int32_t width, int32_t height, int32_t x, int32_t y, int32_t& sx,
                   int32_t& sy) {
    switch (orientation) {
        case 2:
            sx = width - 1 - x;
            sy = y;
            break;
        case 3:
            sx = width - 1 - x;
            sy = height - 1 - y;
            break;
        case 4:
            sx = x;
            sy = height - 1 - y;
            break;
        case 5:
            sx = y;
            sy = x;
            break;
        case 6:
            sx = y;
            sy = height - 1 - x;
            break;
        case 7:
            sx = width - 1 - y;
            sy = height - 1 - x;
            break;
        case 8:
            sx = width - 1 - y;
            sy = x;
            break;
        default:
            sx = x;
            sy = y;
            break;
    }
}

// The size of the picture in the box, in its turned orientation: the long
// side fills the box, the short one keeps the proportion (at least 1 pixel).
void FittedSize(int32_t shownWidth, int32_t shownHeight, int32_t boxWidth, int32_t boxHeight, int32_t& width,
                int32_t& height) {
    // Compare shownWidth / shownHeight with boxWidth / boxHeight without rounding.
    if (int64_t(shownWidth) * boxHeight >= int64_t(shownHeight) * boxWidth) {
        width = boxWidth;
        height = int32_t((int64_t(shownHeight) * boxWidth + shownWidth / 2) / shownWidth);
    } else {
        height = boxHeight;
        width = int32_t((int64_t(shownWidth) * boxHeight + shownHeight / 2) / shownHeight);
    }
    width = std::clamp(width, 1, boxWidth);
    height = std::clamp(height, 1, boxHeight);
}

// Area average of picture down (or nearest pixel up) to width x height, same orientation.
void Resample(const TDecodedImage& picture, int32_t width, int32_t height, TDecodedImage& out) {
    out.Allocate(width, height, int64_t(width) * height);
    std::vector<int32_t> x0(size_t(width) + 1);
    for (int32_t x = 0; x <= width; ++x) x0[size_t(x)] = int32_t(int64_t(x) * picture.Width / width);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t yFrom = int32_t(int64_t(y) * picture.Height / height);
        const int32_t yTo = std::max(yFrom + 1, int32_t(int64_t(y + 1) * picture.Height / height));
        uint8_t* to = out.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t xFrom = x0[size_t(x)];
            const int32_t xTo = std::max(xFrom + 1, x0[size_t(x) + 1]);
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t sy = yFrom; sy < yTo; ++sy) {
                const uint8_t* in = picture.Row(sy) + size_t(xFrom) * 3;
                for (int32_t sx = xFrom; sx < xTo; ++sx, in += 3) {
                    sum[0] += in[0];
                    sum[1] += in[1];
                    sum[2] += in[2];
                }
            }
            const uint32_t count = uint32_t(yTo - yFrom) * uint32_t(xTo - xFrom);
            for (int c = 0; c < 3; ++c) to[size_t(x) * 3 + size_t(c)] = uint8_t((sum[c] + count / 2) / count);
        }
    }
}

}  // namespace

void FitIntoBox(const TDecodedImage& picture, uint16_t exifOrientation, int32_t width, int32_t height,
                TDecodedImage& thumbnail) {
    const uint16_t orientation = exifOrientation >= 1 && exifOrientation <= 8 ? exifOrientation : 1;
    thumbnail.Allocate(width, height, int64_t(width) * height);
    if (picture.Width <= 0 || picture.Height <= 0)
        return;
    const bool swap = SwapsSides(orientation);
    int32_t shownWidth = 0, shownHeight = 0;
    FittedSize(swap ? picture.Height : picture.Width, swap ? picture.Width : picture.Height, width, height,
               shownWidth, shownHeight);
    TDecodedImage reduced;
    Resample(picture, swap ? shownHeight : shownWidth, swap ? shownWidth : shownHeight, reduced);
    const int32_t left = (width - shownWidth) / 2;
    const int32_t top = (height - shownHeight) / 2;
    for (int32_t y = 0; y < shownHeight; ++y) {
        uint8_t* to = thumbnail.Row(top + y) + size_t(left) * 3;
        for (int32_t x = 0; x < shownWidth; ++x, to += 3) {
            int32_t sx = 0, sy = 0;
            StoredPixelOf(orientation, reduced.Width, reduced.Height, x, y, sx, sy);
            std::memcpy(to, reduced.Row(sy) + size_t(sx) * 3, 3);
        }
    }
}

uint16_t ReadExifOrientation(TImageFile& file) {
    uint16_t orientation = 1;
    try {
        TImageTagger tagger;
        if (!tagger.Open(file) || !tagger.GetOrientationValue(orientation))
            return 1;
    } catch (const std::exception&) {
        // No tag library: the picture is shown as stored.
        return 1;
    }
    return orientation;
}

TDecodeResult RenderThumbnail(TImageFile& file, uint16_t exifOrientation, int32_t width, int32_t height,
                              const std::atomic<bool>* abort, TDecodedImage& thumbnail, std::string& error) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        error = "thumbnail size out of range";
        return TDecodeResult::Malformed;
    }
    TImageInfo info;
    const TProbeResult probe = ProbeImage(file, info, error);
    if (probe == TProbeResult::NotAnImage)
        return TDecodeResult::NotAnImage;
    if (probe != TProbeResult::Ok)
        return TDecodeResult::Malformed;
    TDecodeOptions options;
    options.Abort = abort;
    if (info.Width > 0 && info.Height > 0) {
        // The decoder's minimum is in stored orientation: the fitted size turned back.
        const bool swap = SwapsSides(exifOrientation);
        int32_t shownWidth = 0, shownHeight = 0;
        FittedSize(swap ? info.Height : info.Width, swap ? info.Width : info.Height, width, height,
                   shownWidth, shownHeight);
        options.MinWidth = swap ? shownHeight : shownWidth;
        options.MinHeight = swap ? shownWidth : shownHeight;
    }
    TDecodedImage picture;
    const TDecodeResult result = DecodeImage(file, options, picture, error);
    if (result != TDecodeResult::Ok)
        return result;
    if (abort && abort->load(std::memory_order_relaxed))
        return TDecodeResult::Aborted;
    FitIntoBox(picture, exifOrientation, width, height, thumbnail);
    return TDecodeResult::Ok;
}

TDecodeResult RenderVideoThumbnail(TImageFile& file, int32_t width, int32_t height,
                                   const std::atomic<bool>* abort, TDecodedImage& thumbnail,
                                   std::string& error) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        error = "thumbnail size out of range";
        return TDecodeResult::Malformed;
    }
    std::unique_ptr<Video::TMediaInput> input = Video::TMediaInput::OpenDescriptor(file.Handle(), error);
    if (!input || input->VideoStream() < 0)
        return TDecodeResult::NotAnImage;
    Video::TVideoPicture frame;
    if (!Video::GrabVideoFrame(*input, VideoThumbnailFraction, abort, frame, error))
        return abort && abort->load() ? TDecodeResult::Aborted : TDecodeResult::Malformed;
    TDecodedImage picture;
    picture.Width = frame.Width;
    picture.Height = frame.Height;
    picture.Stride = frame.Stride;
    picture.Pixels = std::move(frame.Pixels);
    FitIntoBox(picture, 1, width, height, thumbnail);
    return TDecodeResult::Ok;
}

}  // namespace Platform::Imaging
