#include "Platform/Imaging/PhotoPlayerRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Platform::Imaging {

namespace {

// Bilinear weights in 1/256: two 8-bit passes stay within 32 bits.
constexpr int32_t WeightOne = 256;

// One target axis: where each target pixel reads along the picture's turned
// axis (byte offsets into the decoded pixels) and with which weight.
struct TAxis {
    int32_t First = 0;  // target pixels [First, Last) show the picture
    int32_t Last = 0;
    std::vector<ptrdiff_t> Offset0;
    std::vector<ptrdiff_t> Offset1;
    std::vector<int32_t> Weight;  // of Offset1, 0..255
    // Every pixel reads the next 3-byte pixel with weight 0: a photo shown at
    // its decoded size, whose rows are copies of the decoded rows.
    bool Straight = false;
};

struct TAxisSpan {
    double Origin = 0;    // the picture's leading edge in target pixels (rectangle-relative)
    double Extent = 0;    // the zoomed picture's size in target pixels
    int32_t Samples = 0;  // decoded pixels along the turned axis
};

// Offsets along the turned axis: displayed index d maps to Base + d * Step.
struct TAxisBytes {
    ptrdiff_t Base = 0;
    ptrdiff_t Step = 0;
};

// Fills axis for target pixels [from, to) of the rectangle.
void PlanAxis(TAxis& axis, const TAxisSpan& span, const TAxisBytes& bytes, int32_t from, int32_t to,
              int32_t quality) {
    axis.First = axis.Last = from;
    if (to <= from || span.Samples <= 0 || span.Extent <= 0)
        return;
    // The pixels whose centres fall on the picture form one run.
    auto onPicture = [&](int32_t i) {
        const double u = (i + 0.5 - span.Origin) / span.Extent;
        return u >= 0.0 && u < 1.0;
    };
    int32_t first = std::max(from, int32_t(std::floor(span.Origin - 1.0)));
    while (first < to && !onPicture(first)) ++first;
    int32_t last = first;
    const int32_t limit = std::min<int64_t>(to, int64_t(std::ceil(span.Origin + span.Extent + 1.0)));
    while (last < limit && onPicture(last)) ++last;
    axis.First = first;
    axis.Last = last;
    const size_t count = size_t(last - first);
    axis.Offset0.resize(count);
    axis.Offset1.resize(count);
    axis.Weight.resize(count);
    const int32_t top = span.Samples - 1;
    for (int32_t i = first; i < last; ++i) {
        const double p = (i + 0.5 - span.Origin) / span.Extent * span.Samples;
        int32_t d0 = 0, d1 = 0, weight = 0;
        if (quality == PhotoQualityNearest) {
            d0 = d1 = std::clamp(int32_t(std::floor(p)), 0, top);
        } else {
            const double q = p - 0.5;
            const double base = std::floor(q);
            d0 = int32_t(base);
            weight = int32_t(std::lround((q - base) * WeightOne));
            if (weight == WeightOne) {
                ++d0;
                weight = 0;
            }
            if (d0 < 0) {
                d0 = 0;
                weight = 0;
            } else if (d0 >= top) {
                d0 = top;
                weight = 0;
            }
            d1 = std::min(d0 + 1, top);
        }
        const size_t k = size_t(i - first);
        axis.Offset0[k] = bytes.Base + ptrdiff_t(d0) * bytes.Step;
        axis.Offset1[k] = bytes.Base + ptrdiff_t(d1) * bytes.Step;
        axis.Weight[k] = weight;
    }
    axis.Straight = true;
    for (size_t k = 0; k < count && axis.Straight; ++k)
        axis.Straight = axis.Weight[k] == 0 && axis.Offset0[k] == axis.Offset0[0] + ptrdiff_t(k) * 3;
}

template <int TargetBytes>
void BlackRun(uint8_t* to, int32_t count) {
    std::memset(to, 0, size_t(count) * TargetBytes);
}

template <int TargetBytes>
void NearestRow(uint8_t* to, const uint8_t* row, const TAxis& columns) {
    const ptrdiff_t* offsets = columns.Offset0.data();
    const int32_t count = columns.Last - columns.First;
    for (int32_t i = 0; i < count; ++i, to += TargetBytes) {
        const uint8_t* p = row + offsets[i];
        to[0] = p[0];
        to[1] = p[1];
        to[2] = p[2];
        if constexpr (TargetBytes == 4)
            to[3] = 0;
    }
}

template <int TargetBytes>
void BilinearRow(uint8_t* to, const uint8_t* row0, const uint8_t* row1, int32_t wy, const TAxis& columns) {
    const ptrdiff_t* off0 = columns.Offset0.data();
    const ptrdiff_t* off1 = columns.Offset1.data();
    const int32_t* weights = columns.Weight.data();
    const int32_t count = columns.Last - columns.First;
    if (wy == 0) {
        // On a source row: one horizontal pass.
        for (int32_t i = 0; i < count; ++i, to += TargetBytes) {
            const uint8_t* a = row0 + off0[i];
            const uint8_t* b = row0 + off1[i];
            const uint32_t wx = uint32_t(weights[i]), vx = WeightOne - wx;
            for (int k = 0; k < 3; ++k) to[k] = uint8_t((a[k] * vx + b[k] * wx + 128) >> 8);
            if constexpr (TargetBytes == 4)
                to[3] = 0;
        }
        return;
    }
    const uint32_t vy = WeightOne - uint32_t(wy);
    for (int32_t i = 0; i < count; ++i, to += TargetBytes) {
        const uint8_t* a = row0 + off0[i];
        const uint8_t* b = row0 + off1[i];
        const uint8_t* c = row1 + off0[i];
        const uint8_t* d = row1 + off1[i];
        const uint32_t wx = uint32_t(weights[i]), vx = WeightOne - wx;
        for (int k = 0; k < 3; ++k) {
            const uint32_t upper = a[k] * vx + b[k] * wx;
            const uint32_t lower = c[k] * vx + d[k] * wx;
            to[k] = uint8_t((upper * vy + lower * uint32_t(wy) + 32768) >> 16);
        }
        if constexpr (TargetBytes == 4)
            to[3] = 0;
    }
}

template <int TargetBytes>
void DrawRows(Gdi::TGdiBitmap& target, const Gdi::RECT& rect, int32_t clipLeft, int32_t clipRight,
              int32_t clipTop, int32_t clipBottom, const uint8_t* pixels, const TAxis& columns,
              const TAxis& rows, int32_t quality) {
    const int32_t left = rect.left + columns.First;
    const int32_t right = rect.left + columns.Last;
    for (int32_t y = clipTop; y < clipBottom; ++y) {
        uint8_t* line = target.Row(y);
        const int32_t j = y - rect.top;
        if (j < rows.First || j >= rows.Last || left >= right) {
            BlackRun<TargetBytes>(line + size_t(clipLeft) * TargetBytes, clipRight - clipLeft);
            continue;
        }
        BlackRun<TargetBytes>(line + size_t(clipLeft) * TargetBytes, left - clipLeft);
        BlackRun<TargetBytes>(line + size_t(right) * TargetBytes, clipRight - right);
        const size_t k = size_t(j - rows.First);
        uint8_t* to = line + size_t(left) * TargetBytes;
        // (a * 256 + 128) >> 8 is a: on a source row with straight columns the
        // bilinear pass, like the nearest one, copies the row.
        if (TargetBytes == 3 && columns.Straight && (quality == PhotoQualityNearest || rows.Weight[k] == 0))
            std::memcpy(to, pixels + rows.Offset0[k] + columns.Offset0[0], size_t(right - left) * 3);
        else if (quality == PhotoQualityNearest)
            NearestRow<TargetBytes>(to, pixels + rows.Offset0[k], columns);
        else
            BilinearRow<TargetBytes>(to, pixels + rows.Offset0[k], pixels + rows.Offset1[k], rows.Weight[k],
                                     columns);
    }
}

}  // namespace

void FitPhotoSize(int32_t photoWidth, int32_t photoHeight, int32_t rotation, int32_t rectWidth,
                  int32_t rectHeight, int32_t& width, int32_t& height) {
    width = height = 0;
    if (photoWidth <= 0 || photoHeight <= 0 || rectWidth <= 0 || rectHeight <= 0)
        return;
    const int64_t shownWidth = rotation % 2 ? photoHeight : photoWidth;
    const int64_t shownHeight = rotation % 2 ? photoWidth : photoHeight;
    // Compared in integers: the wider of the two fills the rectangle's width.
    if (shownWidth * rectHeight >= shownHeight * rectWidth) {
        width = rectWidth;
        height = int32_t(std::max<int64_t>(1, (shownHeight * rectWidth * 2 + shownWidth) / (shownWidth * 2)));
    } else {
        height = rectHeight;
        width =
            int32_t(std::max<int64_t>(1, (shownWidth * rectHeight * 2 + shownHeight) / (shownHeight * 2)));
    }
}

TPhotoPosition ClampPhotoPosition(const TPhotoFrame& frame, int32_t rectWidth, int32_t rectHeight) {
    int32_t fittedWidth = 0, fittedHeight = 0;
    FitPhotoSize(frame.FullWidth, frame.FullHeight, frame.Rotation, rectWidth, rectHeight, fittedWidth,
                 fittedHeight);
    auto clampAxis = [&](float centre, int32_t fitted, int32_t rectSize) {
        const double extent = double(fitted) * frame.Zoom;
        if (extent <= rectSize || !std::isfinite(centre))
            return 0.5f;
        const double half = rectSize / (2.0 * extent);
        return float(std::clamp<double>(centre, half, 1.0 - half));
    };
    return {clampAxis(frame.Position.X, fittedWidth, rectWidth),
            clampAxis(frame.Position.Y, fittedHeight, rectHeight)};
}

bool DrawPhotoFrame(Gdi::TGdiBitmap& target, const Gdi::RECT& rect, const TPhotoFrame& frame,
                    int32_t quality) {
    const int bytes = target.BitCount() / 8;
    if ((target.BitCount() != 24 && target.BitCount() != 32) || !target.Bits())
        return false;
    if (quality != PhotoQualityNearest && quality != PhotoQualityBilinear)
        return false;
    const int32_t clipLeft = std::max(rect.left, 0), clipRight = std::min(rect.right, target.Width());
    const int32_t clipTop = std::max(rect.top, 0), clipBottom = std::min(rect.bottom, target.Height());
    if (clipLeft >= clipRight || clipTop >= clipBottom)
        return true;
    const int32_t rectWidth = rect.right - rect.left, rectHeight = rect.bottom - rect.top;

    TAxis columns, rows;
    const TDecodedImage* image = frame.Image;
    if (image && image->Width > 0 && image->Height > 0) {
        int32_t fittedWidth = 0, fittedHeight = 0;
        FitPhotoSize(frame.FullWidth, frame.FullHeight, frame.Rotation, rectWidth, rectHeight, fittedWidth,
                     fittedHeight);
        const TPhotoPosition centre = ClampPhotoPosition(frame, rectWidth, rectHeight);
        const double extentX = double(fittedWidth) * frame.Zoom, extentY = double(fittedHeight) * frame.Zoom;
        const TAxisSpan spanX{rectWidth / 2.0 - centre.X * extentX, extentX,
                              frame.Rotation % 2 ? image->Height : image->Width};
        const TAxisSpan spanY{rectHeight / 2.0 - centre.Y * extentY, extentY,
                              frame.Rotation % 2 ? image->Width : image->Height};
        // Displayed (dx, dy) of the turned picture to stored (x, y), rows
        // stored bottom-up: row y lies at (Height - 1 - y) * Stride.
        const ptrdiff_t stride = image->Stride, w = image->Width, h = image->Height;
        TAxisBytes alongX, alongY;
        switch (frame.Rotation) {
            case 1:  // x = dy, y = h - 1 - dx
                alongX = {0, stride};
                alongY = {0, 3};
                break;
            case 2:  // x = w - 1 - dx, y = h - 1 - dy
                alongX = {3 * (w - 1), -3};
                alongY = {0, stride};
                break;
            case 3:  // x = w - 1 - dy, y = dx
                alongX = {(h - 1) * stride, -stride};
                alongY = {3 * (w - 1), -3};
                break;
            default:  // x = dx, y = dy
                alongX = {0, 3};
                alongY = {(h - 1) * stride, -stride};
                break;
        }
        PlanAxis(columns, spanX, alongX, clipLeft - rect.left, clipRight - rect.left, quality);
        PlanAxis(rows, spanY, alongY, clipTop - rect.top, clipBottom - rect.top, quality);
    }
    const uint8_t* pixels = image ? image->Pixels.data() : nullptr;
    if (bytes == 3)
        DrawRows<3>(target, rect, clipLeft, clipRight, clipTop, clipBottom, pixels, columns, rows, quality);
    else
        DrawRows<4>(target, rect, clipLeft, clipRight, clipTop, clipBottom, pixels, columns, rows, quality);
    return true;
}

}  // namespace Platform::Imaging
