// TKivDib: drawing, blending and narrowing columns (see KivDib.h).

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Classes/Exception.h"
#include "Player/Panel/KivDib.h"
#include "Player/Panel/KivDib_Narrow.h"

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

// Rows of panel items are a few hundred bytes, and a render copies some
// thousand of them: copied inline in 16-byte pieces (the last one overlapping
// the one before) rather than by a library call a row. The two rows never
// overlap: they belong to different images.
void CopyRow(uint8_t* dst, const uint8_t* src, size_t bytes) {
#if defined(__SSE2__)
    if (bytes >= 16) {
        for (size_t i = 0; i + 16 < bytes; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + bytes - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + bytes - 16)));
        return;
    }
#endif
    std::memcpy(dst, src, bytes);
}

// Copies or blends one row of count pixels.
void PutRow(uint8_t* dst, const uint8_t* src, int32_t count, int32_t transparency) {
    const size_t bytes = static_cast<size_t>(count) * TKivDib::BytesPerPixel;
    if (transparency == 0) {
        CopyRow(dst, src, bytes);
        return;
    }
    const uint32_t keep = static_cast<uint32_t>(transparency), take = 256u - keep;
    for (size_t i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>((src[i] * take + dst[i] * keep) >> 8);
}

}  // namespace

void TKivDib::Draw(TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height, int32_t srcX,
                   int32_t srcY) {
    // The panel's back buffer first: a failed cast walks the whole class
    // tree, for every item of every render.
    if (target && typeid(*target) == typeid(TKivDibBitmap))
        DrawOnBitmap(*static_cast<TKivDibBitmap*>(target), destX, destY, width, height, srcX, srcY);
    else if (auto* dib = dynamic_cast<TKivDib*>(target))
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
    // Rows lie a fixed step apart on both sides (the bitmap's up or down as
    // it is stored): the addresses are worked out once.
    uint8_t* dst = target.ScanLine(c.DestY) + static_cast<size_t>(c.DestX) * BytesPerPixel;
    const ptrdiff_t dstStep = c.Height > 1 ? target.ScanLine(c.DestY + 1) - target.ScanLine(c.DestY) : 0;
    // Reading: the const row, which is no change of this image.
    const uint8_t* src = std::as_const(*this).Row(c.SrcY) + static_cast<size_t>(c.SrcX) * BytesPerPixel;
    const ptrdiff_t srcStep = -static_cast<ptrdiff_t>(m_Stride);
    if (m_Transparency == 0 && c.Height > 1 && dstStep == srcStep && c.Width == m_Width &&
        c.Width == target.GetWidth()) {
        // Whole rows of equal width and stride, stored the same way up (a
        // turn frame onto the back buffer): one block on both sides, which a
        // single library copy moves at full speed. The block ends with the
        // last row's pixels, so no byte past the image is touched.
        const ptrdiff_t last = (c.Height - 1) * srcStep;
        std::memcpy(dst + last, src + last,
                    static_cast<size_t>(-last) + static_cast<size_t>(c.Width) * BytesPerPixel);
        return;
    }
    for (int32_t i = 0; i < c.Height; ++i, dst += dstStep, src += srcStep)
        PutRow(dst, src, c.Width, m_Transparency);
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
        std::memcpy(bitmap.ScanLine(y), std::as_const(*this).Row(y),
                    static_cast<size_t>(m_Width) * BytesPerPixel);
    Platform::Gdi::BitBlt(canvas.GetHandle(), destX + (c.SrcX - srcX), destY + (c.SrcY - srcY), c.Width,
                          c.Height, bitmap.GetCanvas().GetHandle(), c.SrcX, c.SrcY, Platform::Gdi::SRCCOPY);
}

void TKivDib::StretchColumnsTo(TKivDib& target, int32_t x, int32_t width) const {
    const int32_t rows = std::min(m_Height, target.m_Height);
    if (width <= 0 || m_Width <= 0 || rows <= 0 || &target == this || m_Bits.empty() || target.m_Bits.empty())
        return;
    target.m_View.reset();
    // The target is bottom-up: from the top row, the next row lies a stride
    // lower in memory.
    StretchColumnsToRows(target.Row(0), -static_cast<ptrdiff_t>(target.m_Stride), target.m_Width, rows, x,
                         width);
}

void TKivDib::StretchColumnsToRows(uint8_t* topRow, ptrdiff_t step, int32_t targetWidth, int32_t rows,
                                   int32_t x, int32_t width) const {
    rows = std::min(m_Height, rows);
    if (width <= 0 || m_Width <= 0 || rows <= 0 || !topRow || m_Bits.empty())
        return;
    TKivNarrowRows narrow;
    narrow.Source = Row(0);
    narrow.SourceStep = -static_cast<ptrdiff_t>(m_Stride);
    narrow.SourceWidth = m_Width;
    narrow.Target = topRow;
    narrow.TargetStep = step;
    narrow.TargetWidth = targetWidth;
    narrow.Rows = rows;
    KivNarrowColumnsMapped(narrow, x, width, SameRows());
}

const int32_t* TKivDib::SameRows() const {
    if (m_SameRowsChanges == m_Changes)
        return m_SameRows.data();
    const bool again = m_NarrowedChanges == m_Changes;
    m_NarrowedChanges = m_Changes;
    if (!again)
        return nullptr;
    KivMapSameRows(Row(0), -static_cast<ptrdiff_t>(m_Stride), static_cast<size_t>(m_Width) * BytesPerPixel,
                   m_Height, m_SameRows);
    m_SameRowsChanges = m_Changes;
    return m_SameRows.data();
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
