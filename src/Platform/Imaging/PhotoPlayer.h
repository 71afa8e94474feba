#pragma once
// The photo library's player: decodes one photo off the calling thread and
// draws it at any quarter turn, zoom and pan into a device context's bitmap.
// Results are the library's status codes (PhotoOk, PhotoFailed, ...; see
// PhotoTagger.h).
//
// Threads. A player belongs to the thread that made it: every call comes from
// there, and every notice reaches its sink there, through that thread's
// message loop (the player makes a message window on it). Pixels are decoded
// on the process's decode pool (PhotoPlayerPool.h), never on the caller's
// thread; Open reads only the photo's stored orientation there, so that
// GetRotation answers it at once.
//
// Notices (Notify's code):
//   PhotoNoticeFailed (1)   the photo could not be opened or decoded (a path
//                           naming no drive, no regular file, a corrupt file,
//                           one that ends early, one above the decoders' pixel
//                           cap); the player is then empty and ready for the
//                           next Open.
//   PhotoNoticeDecoded (2)  the photo is decoded and can be drawn.
//   PhotoNoticeRedraw (8)   the full-resolution pixels a zoom asked for
//                           replaced the first decode.
//   PhotoNoticeRotated (16) a rotation was applied to a decoded photo.
//   PhotoNoticeZoomed (32)  the zoom of a decoded photo changed.
// Every Open ends in exactly one 1 or 2 unless Close, another Open or the
// player's end comes first; then that Open reports nothing, not even late: a
// notice is delivered only while the Open that caused it is the current one.
// A rotation or zoom set while the photo is still loading is applied when it
// is decoded, which notice 2 reports.
//
// First decode. A JPEG is decoded at the smallest DCT scale whose output
// covers the screen (SetPhotoScreenSize) in both directions; other formats at
// full size. When a zoom needs more pixels than the first decode has (on the
// screen or in the rectangle of a Render), the full image is decoded in the
// background and notice 8 follows.
//
// Geometry (Render, GetFittedSize): the photo, turned, is fitted into the
// rectangle at zoom 1 keeping its proportions (small photos are enlarged);
// the zoom multiplies that size; the pan position is the view's centre as
// fractions (0..1) of the turned, zoomed picture, clamped when drawn so that
// the view stays on the picture (a picture narrower than the view is centred).
// Everything around the picture is black. Quality 1 samples the nearest
// pixel, 2 interpolates bilinearly (PhotoPlayerRows.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Imaging/PhotoTagger.h"

namespace Platform::Imaging {

inline constexpr int32_t PhotoNoticeFailed = 1;
inline constexpr int32_t PhotoNoticeDecoded = 2;
inline constexpr int32_t PhotoNoticeRedraw = 8;
inline constexpr int32_t PhotoNoticeRotated = 16;
inline constexpr int32_t PhotoNoticeZoomed = 32;

inline constexpr int32_t PhotoQualityNearest = 1;
inline constexpr int32_t PhotoQualityBilinear = 2;

// Zoom scales outside this range are refused.
inline constexpr float PhotoMinZoom = 1.0f;
inline constexpr float PhotoMaxZoom = 256.0f;

struct TPhotoPosition {
    float X = 0.5f;
    float Y = 0.5f;
};

// The receiver of a player's notices, called on the player's thread.
class IKivPhotoplayerEvents {
public:
    virtual ~IKivPhotoplayerEvents() = default;
    virtual int32_t Notify(int32_t code) = 0;
};

class IKivPhotoplayer {
public:
    virtual ~IKivPhotoplayer() = default;
    // Where notices go from now on; nullptr unsubscribes. Not owned: the sink
    // must outlive the subscription. PhotoFailed when the player has no
    // message window to deliver through.
    virtual int32_t SetEventSink(IKivPhotoplayerEvents* sink) = 0;
    // Starts loading a drive path, dropping what was open; PhotoOk once the
    // load is started (its end comes as notice 1 or 2).
    virtual int32_t Open(const std::string& path) = 0;
    // The path of the open (or loading) photo; PhotoFailed and "" when none.
    virtual int32_t GetFileName(std::string& path) = 0;
    virtual int32_t SetPosition(float x, float y) = 0;
    virtual int32_t GetPosition(TPhotoPosition& position) = 0;
    // Quarter turns clockwise, 0..3; others are refused.
    virtual int32_t SetRotation(int32_t value) = 0;
    virtual int32_t GetRotation(int32_t& value) = 0;
    // 0 or 1; kept for the callers, which set 0 around a Close and 1 for use.
    // Nothing the player does depends on it.
    virtual int32_t SetMode(int32_t value) = 0;
    virtual int32_t SetZoom(float scale) = 0;
    virtual int32_t GetZoom(float& scale) = 0;
    // The turned photo's size fitted into rect at zoom 1; PhotoFailed (0 x 0)
    // until the photo's size is known or for an empty rectangle. reserved is
    // not used.
    virtual int32_t GetFittedSize(const Gdi::RECT* rect, int32_t& width, int32_t& height,
                                  int32_t reserved) = 0;
    // Draws into the bitmap selected into dc, clipped to it: the rectangle
    // black where the picture is not (all of it while nothing is decoded).
    // reserved0, reserved1 and flag are not used (the callers pass flag 1
    // for an off-screen bitmap). PhotoFailed for a bad DC or quality.
    virtual int32_t Render(Gdi::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t quality, int32_t reserved0, int16_t reserved1, int32_t flag) = 0;
    // Drops the photo and cancels its decode; no notice of it follows.
    virtual int32_t Close() = 0;
    // The tagger of the open photo: the same one until the photo changes, so
    // an orientation set through it is saved by a later Save on it. nullptr
    // without an open photo or when its tags cannot be opened. Callers may
    // keep it after the player has moved on (a save in flight finishes).
    virtual std::shared_ptr<IKivPhototagger2> GetTagger() = 0;
};

// A player of the calling thread. Raises Exception when the tag library
// cannot serve (SetTaggerFailure).
std::unique_ptr<IKivPhotoplayer> CreateKivPhotoplayer();

// The size the first decode of a JPEG covers; 1920 x 1080 until set. Any
// thread; players use the size current when a decode starts.
void SetPhotoScreenSize(int32_t width, int32_t height);

// Test seam: called on the decode pool with each decode's options before the
// decoder runs (a test holds a decode open here and sees its abort flag);
// an empty function removes it.
void SetPhotoDecodeSeam(std::function<void(const TDecodeOptions& options)> seam);

}  // namespace Platform::Imaging
