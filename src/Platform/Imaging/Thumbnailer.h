#pragma once
// The photo library's thumbnailer: renders one picture into a thumbnail of a
// requested size on a rendering thread of its own and reports through a
// callback, on the thread that started it, when it is done.
//
// The picture: the decoder is chosen by the file's content (DecodeImage); a
// JPEG is decoded at the smallest DCT scale whose long side still reaches the
// box, so a 12 MP photo costs about an eighth-scale decode. The stored EXIF
// orientation is applied (mirrors included), then the picture is fitted into
// the Width x Height box on black, keeping its shape and centred, scaled by
// area averaging (a small picture is enlarged to the box). A file that is no
// picture is tried as a video: its frame showing at a tenth of the duration
// (else the first decodable one) is fitted the same way. Anything else fails.
//
// Status codes reach IKivThumbnailerCallback::Status on the starting thread,
// from its message loop (the thumbnailer makes a message window there):
//   ThumbnailOpened (1)    from Open, at once, when the file is open;
//   ThumbnailDone (0x80)   the thumbnail is ready for Draw;
//   ThumbnailFailed (0x200) the file is no picture, is malformed or too large.
// ThumbnailDoneOther (0x100) is a done code of other producers; this one never
// sends it. Abort stops the rendering within one batch of decoded rows, waits
// for the rendering thread and drops any status of that run not yet delivered.
//
// Results are the library's status codes (PhotoOk, PhotoFailed, ...). One
// thumbnailer serves the thread that made it.
//
// Continued in: Thumbnailer_Render.cpp (RenderThumbnail, the picture's road
// from the file to the box).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Imaging/ImageDecoder.h"

namespace Platform::Gdi {
class TGdiDC;
}

namespace Platform::Imaging {

inline constexpr int32_t ThumbnailOpened = 1;
inline constexpr int32_t ThumbnailDone = 0x80;
inline constexpr int32_t ThumbnailDoneOther = 0x100;
inline constexpr int32_t ThumbnailFailed = 0x200;

class IKivThumbnailerCallback {
public:
    virtual ~IKivThumbnailerCallback() = default;
    // The answer is ignored by the thumbnailer.
    virtual int32_t Status(int32_t code) = 0;
};

class IKivThumbnailer2 {
public:
    virtual ~IKivThumbnailer2() = default;
    // Where status codes go (not owned; it must outlive the thumbnailer's use).
    virtual int32_t SetCallback(IKivThumbnailerCallback* callback) = 0;
    // Opens a picture by drive path (aborting a rendering still running).
    // PhotoFailed when it is no regular file that can be read.
    virtual int32_t Open(const std::string& fileName) = 0;
    // Starts rendering the open file into a width x height box (each 1..4096).
    virtual int32_t Start(int32_t width, int32_t height) = 0;
    // The set-up call a caller makes once the file is open. No option of it
    // changes this renderer's output; accepted for the callers that make it.
    virtual int32_t Configure(int32_t kind, int32_t value, int32_t flags) = 0;
    // Draws the finished thumbnail into dc over the rectangle, stretched to it.
    // PhotoFailed while no thumbnail is ready.
    virtual int32_t Draw(Gdi::TGdiDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t flags) = 0;
    virtual int32_t Abort() = 0;
    // Rendering from a source object instead of a file: no source object kind
    // exists on this platform, so it answers PhotoNotSupported.
    virtual int32_t OpenObject(void* source) = 0;
};

// The rendering itself, on the calling thread: the thumbnail of the open file
// in a width x height box (24-bit rows bottom-up, as TDecodedImage). The
// orientation is exifOrientation (1..8; anything else counts as 1). Ok, or the
// decoder's answer with error set.
TDecodeResult RenderThumbnail(TImageFile& file, uint16_t exifOrientation, int32_t width, int32_t height,
                              const std::atomic<bool>* abort, TDecodedImage& thumbnail, std::string& error);
// The video branch: the frame near a tenth of the open file's duration (else
// its first decodable frame) fitted into the box on black. NotAnImage when the
// file is no video either; Aborted when abort was set.
TDecodeResult RenderVideoThumbnail(TImageFile& file, int32_t width, int32_t height,
                                   const std::atomic<bool>* abort, TDecodedImage& thumbnail,
                                   std::string& error);
// The EXIF orientation stored in the open file; 1 when it has none.
uint16_t ReadExifOrientation(TImageFile& file);
// Fits picture (stored rows) turned by exifOrientation into the box on black.
void FitIntoBox(const TDecodedImage& picture, uint16_t exifOrientation, int32_t width, int32_t height,
                TDecodedImage& thumbnail);

// A new thumbnailer, or what the installed factory makes (a test seam: a
// counting or slow thumbnailer). An empty factory restores the real one.
std::unique_ptr<IKivThumbnailer2> CreateKivThumbnailer();
using TThumbnailerFactory = std::function<std::unique_ptr<IKivThumbnailer2>()>;
void SetThumbnailerFactory(TThumbnailerFactory factory);
// The real thumbnailer, whatever factory is installed (for seams that wrap it).
std::unique_ptr<IKivThumbnailer2> CreateRealKivThumbnailer();

}  // namespace Platform::Imaging
