// TKivDib: drawing, blending and narrowing columns (see KivDib.h).

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Classes/Exception.h"
#include "Player/Panel/KivDib.h"

namespace {

struct TClip {
    int32_t DestX, DestY, Width, Height, SrcX, SrcY;
};

// Clips a copy rectangle against a source and a target size; false when
// nothing is left.
bool ClipCopy(TClip& c, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
    auto axis = [](int32_t& dest, int32_t& src, int32_t& size, int32_t srcSize, int32_t dstSize) {
        if (dest < 0) {
            src -= dest;
            size += dest;
            dest = 0;
        }
        if (src < 0) {
            dest -= src;
            size += src;
            src = 0;
        }
        size = std::min({size, srcSize - src, dstSize - dest});
        return size > 0;
    };
    return axis(c.DestX, c.SrcX, c.Width, srcWidth, dstWidth) &&
           axis(c.DestY, c.SrcY, c.Height, srcHeight, dstHeight);
}

// Copies or blends one row of count pixels.
void PutRow(uint8_t* dst, const uint8_t* src, int32_t count, int32_t transparency) {
    const size_t bytes = static_cast<size_t>(count) * TKivDib::BytesPerPixel;
    if (transparency == 0) {
        std::memmove(dst, src, bytes);
        return;
    }
    const uint32_t keep = static_cast<uint32_t>(transparency), take = 256u - keep;
    for (size_t i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>((src[i] * take + dst[i] * keep) >> 8);
}

}  // namespace

void TKivDib::Draw(TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height, int32_t srcX,
                   int32_t srcY) {
    if (auto* dib = dynamic_cast<TKivDib*>(target))
        DrawOnDib(*dib, destX, destY, width, height, srcX, srcY);
    else if (auto* bitmap = dynamic_cast<TKivDibBitmap*>(target))
        DrawOnBitmap(*bitmap, destX, destY, width, height, srcX, srcY);
    else
        throw Exception("TKivDib.BitBlt: Unknown desitination: " + (target ? target->ClassName() : "nil"));
}

void TKivDib::DrawOnDib(TKivDib& target, int32_t destX, int32_t destY, int32_t width, int32_t height,
                        int32_t srcX, int32_t srcY) const {
    TClip c{destX, destY, width, height, srcX, srcY};
    // A placeholder target has no pixels to write.
    if (&target == this || target.m_Bits.empty() || m_Bits.empty() ||
        !ClipCopy(c, m_Width, m_Height, target.m_Width, target.m_Height))
        return;
    target.m_View.reset();
    if (m_Transparency == 0 && c.Width == m_Width && c.Width == target.m_Width &&
        m_Stride == target.m_Stride) {
        // Whole rows on both sides: rows top..bottom are one block in memory.
        std::memmove(target.Row(c.DestY + c.Height - 1), Row(c.SrcY + c.Height - 1),
                     static_cast<size_t>(m_Stride) * static_cast<size_t>(c.Height));
        return;
    }
    for (int32_t i = 0; i < c.Height; ++i)
        PutRow(target.Row(c.DestY + i) + static_cast<size_t>(c.DestX) * BytesPerPixel,
               Row(c.SrcY + i) + static_cast<size_t>(c.SrcX) * BytesPerPixel, c.Width, m_Transparency);
}

void TKivDib::DrawOnBitmap(TKivDibBitmap& target, int32_t destX, int32_t destY, int32_t width, int32_t height,
                           int32_t srcX, int32_t srcY) {
    if (target.GetPixelFormat() != Platform::Gdi::pf24bit) {
        // Other formats need the platform's conversion.
        if (!target.GetEmpty())
            DrawOnCanvas(target.GetCanvas(), destX, destY, width, height, srcX, srcY);
        return;
    }
    TClip c{destX, destY, width, height, srcX, srcY};
    if (target.GetEmpty() || m_Bits.empty() ||
        !ClipCopy(c, m_Width, m_Height, target.GetWidth(), target.GetHeight()))
        return;
    for (int32_t i = 0; i < c.Height; ++i)
        PutRow(target.ScanLine(c.DestY + i) + static_cast<size_t>(c.DestX) * BytesPerPixel,
               Row(c.SrcY + i) + static_cast<size_t>(c.SrcX) * BytesPerPixel, c.Width, m_Transparency);
}

void TKivDib::DrawOnCanvas(Platform::Gdi::TCanvas& canvas, int32_t destX, int32_t destY, int32_t width,
                           int32_t height, int32_t srcX, int32_t srcY) {
    TClip c{0, 0, width, height, srcX, srcY};
    if (m_Bits.empty() || !ClipCopy(c, m_Width, m_Height, m_Width, m_Height))
        return;
    // A 24-bit bitmap of the image lets the platform copy (and convert) it.
    TKivDibBitmap bitmap;
    bitmap.SetPixelFormat(Platform::Gdi::pf24bit);
    bitmap.SetSize(m_Width, m_Height);
    for (int32_t y = 0; y < m_Height; ++y)
        std::memcpy(bitmap.ScanLine(y), Row(y), static_cast<size_t>(m_Width) * BytesPerPixel);
    Platform::Gdi::BitBlt(canvas.GetHandle(), destX + (c.SrcX - srcX), destY + (c.SrcY - srcY), c.Width,
                          c.Height, bitmap.GetCanvas().GetHandle(), c.SrcX, c.SrcY, Platform::Gdi::SRCCOPY);
}

void TKivDib::StretchColumnsTo(TKivDib& target, int32_t x, int32_t width) const {
    const int32_t sourceWidth = m_Width;
    const int32_t rows = std::min(m_Height, target.m_Height);
    if (width <= 0 || sourceWidth <= 0 || rows <= 0 || &target == this || m_Bits.empty() ||
        target.m_Bits.empty())
        return;
    target.m_View.reset();
    // Each target column x + index averages a span of source columns; the
    // spans are worked out once and applied row by row (rows are contiguous).
    struct TSpan {
        int32_t Column, First, Last;  // source columns First .. Last
    };
    std::vector<TSpan> spans;
    auto add = [&](int32_t index, int32_t first, int32_t last) {
        const int32_t column = x + index;
        if (column >= 0 && column < target.m_Width)
            spans.push_back({column, first, last});
    };
    const bool walk = 2 * width <= sourceWidth;
    if (walk) {
        // Runs of whole columns chosen by a Bresenham walk.
        int32_t error = 2 * width - sourceWidth - 1;
        int32_t runStart = 0, written = 0;
        for (int32_t column = 0; column < sourceWidth && written < width; ++column) {
            if (error > 0) {
                add(written++, runStart, column - 1);
                runStart = column;
                error += 2 * width - 2 * sourceWidth;
            } else {
                error += 2 * width - 2;
            }
        }
        if (written < width && runStart < sourceWidth)
            add(written, runStart, sourceWidth - 1);
    } else {
        // Wider targets average by area: source column i covers
        // [i * width, (i + 1) * width), target column j [j * sourceWidth,
        // (j + 1) * sourceWidth).
        for (int32_t j = 0; j < width; ++j) {
            const int64_t from = int64_t{j} * sourceWidth;
            add(j, static_cast<int32_t>(from / width),
                static_cast<int32_t>(std::min<int64_t>((from + sourceWidth - 1) / width, sourceWidth - 1)));
        }
    }
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = Row(y);
        uint8_t* dst = target.Row(y);
        for (const TSpan& span : spans) {
            uint8_t* out = dst + static_cast<size_t>(span.Column) * BytesPerPixel;
            const uint8_t* in = src + static_cast<size_t>(span.First) * BytesPerPixel;
            if (walk) {
                const uint32_t count = static_cast<uint32_t>(span.Last - span.First + 1);
                uint32_t sum[3] = {0, 0, 0};
                for (uint32_t i = 0; i < count; ++i, in += BytesPerPixel) {
                    sum[0] += in[0];
                    sum[1] += in[1];
                    sum[2] += in[2];
                }
                for (int ch = 0; ch < BytesPerPixel; ++ch) out[ch] = static_cast<uint8_t>(sum[ch] / count);
                continue;
            }
            const int64_t from = int64_t{span.Column - x} * sourceWidth, to = from + sourceWidth;
            uint64_t sum[3] = {0, 0, 0};
            for (int32_t i = span.First; i <= span.Last; ++i, in += BytesPerPixel) {
                const uint64_t overlap = static_cast<uint64_t>(std::min<int64_t>(to, int64_t{i + 1} * width) -
                                                               std::max<int64_t>(from, int64_t{i} * width));
                sum[0] += overlap * in[0];
                sum[1] += overlap * in[1];
                sum[2] += overlap * in[2];
            }
            for (int ch = 0; ch < BytesPerPixel; ++ch)
                out[ch] = static_cast<uint8_t>(sum[ch] / static_cast<uint64_t>(sourceWidth));
        }
    }
}

void TKivDib::AssignBitmap(Platform::Gdi::TBitmap& bitmap) {
    Platform::Gdi::TBitmap* source = &bitmap;
    Platform::Gdi::TBitmap converted;
    if (bitmap.GetPixelFormat() != Platform::Gdi::pf24bit && !bitmap.GetEmpty()) {
        converted.Assign(&bitmap);
        converted.SetPixelFormat(Platform::Gdi::pf24bit);
        source = &converted;
    }
    SetSize(source->GetWidth(), source->GetHeight());
    if (!source->GetEmpty())
        for (int32_t y = 0; y < m_Height; ++y)
            std::memcpy(Row(y), source->ScanLine(y), static_cast<size_t>(m_Width) * BytesPerPixel);
    m_Transparency = 0;
    m_View.reset();
}
