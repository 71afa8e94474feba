#pragma once
// The player's own drawing (PhotoPlayer.h): the view geometry and the row
// routines that sample a decoded photo into a 24- or 32-bit bitmap. The
// toolkit's pixel routines sit above the platform layers, so the imaging
// layer carries its own.
//
// Sampling works on pixel centres: target pixel i of the rectangle, centre
// i + 0.5, lies at fraction u of the turned, zoomed picture and samples the
// decoded photo at u times its turned width. The quarter turn is folded into
// two byte-offset tables, one per target axis, so every turn runs the same
// loop. Thread: reentrant; each call works on what it is handed.

#include <cstdint>

#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Imaging/PhotoPlayer.h"

namespace Platform::Imaging {

// The turned photo's size fitted into a width x height rectangle, as
// GetFittedSize answers it: proportions kept, rounded to the nearest pixel,
// at least 1 x 1; 0 x 0 for an empty photo or rectangle.
void FitPhotoSize(int32_t photoWidth, int32_t photoHeight, int32_t rotation, int32_t rectWidth,
                  int32_t rectHeight, int32_t& width, int32_t& height);

// What to draw. Image may be null (or empty): the rectangle is then black.
struct TPhotoFrame {
    const TDecodedImage* Image = nullptr;
    int32_t FullWidth = 0;  // the stored size the geometry fits (the image may be DCT-scaled)
    int32_t FullHeight = 0;
    int32_t Rotation = 0;  // 0..3 quarter turns clockwise
    float Zoom = 1.0f;
    TPhotoPosition Position;
};

// The view centre actually drawn for a rectangle: the position clamped so
// the view stays on the picture, 0.5 on an axis where the picture is no
// larger than the rectangle.
TPhotoPosition ClampPhotoPosition(const TPhotoFrame& frame, int32_t rectWidth, int32_t rectHeight);

// Draws frame into rect of target (24 or 32 bits per pixel; false for others),
// clipped to the bitmap. quality: PhotoQualityNearest or PhotoQualityBilinear.
bool DrawPhotoFrame(Gdi::TGdiBitmap& target, const Gdi::RECT& rect, const TPhotoFrame& frame,
                    int32_t quality);

}  // namespace Platform::Imaging
