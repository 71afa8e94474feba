// The placeholder TKivDibEmpty and the platform bitmap helpers (see KivDib.h).

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "Platform/Classes/Exception.h"
#include "Player/Panel/KivDib.h"

using Platform::Gdi::TBitmap;

// ---- TKivDibEmpty ----

TKivDib* TKivDibEmpty::GetView() {
    if (!m_View) {
        auto view = std::make_unique<TKivDibEmpty>();
        view->SetSize(m_Width / 2, m_Height);
        view->SetColor(m_Color);
        view->SetTransparency(m_Transparency);
        m_View = std::move(view);
    }
    return m_View.get();
}

void TKivDibEmpty::SetSize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_Width && height == m_Height)
        return;
    m_Width = width;
    m_Height = height;
    m_View.reset();
}

void TKivDibEmpty::Crop(int32_t, int32_t, int32_t width, int32_t height) {
    SetSize(width, height);
}

void TKivDibEmpty::Assign(const TKivDib* source) {
    if (source == this)
        return;
    const auto* empty = dynamic_cast<const TKivDibEmpty*>(source);
    if (!empty)
        throw Exception("TKivDIBEmpty.Assign: Can not assign class " +
                        (source ? source->ClassName() : std::string("nil")));
    SetSize(empty->m_Width, empty->m_Height);
    m_Transparency = empty->m_Transparency;
    m_Color = empty->m_Color;
    m_View.reset();
}

void TKivDibEmpty::AssignBitmap(TBitmap& bitmap) {
    throw Exception("TKivDIBEmpty.AssignDIB: Can not assign class " + bitmap.ClassName());
}

void TKivDibEmpty::StretchColumnsTo(TKivDib& target, int32_t x, int32_t width) const {
    target.FillRect(x, 0, width, m_Height, m_Color);
}

void TKivDibEmpty::StretchColumnsToRows(uint8_t* topRow, ptrdiff_t step, int32_t targetWidth, int32_t rows,
                                        int32_t x, int32_t width) const {
    const int32_t from = std::max(x, 0), to = std::min(x + width, targetWidth);
    rows = std::min(rows, m_Height);
    if (!topRow || from >= to || rows <= 0)
        return;
    const uint8_t blue = static_cast<uint8_t>(m_Color >> 16), green = static_cast<uint8_t>(m_Color >> 8),
                  red = static_cast<uint8_t>(m_Color);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* p = topRow + y * step + static_cast<ptrdiff_t>(from) * BytesPerPixel;
        for (int32_t i = from; i < to; ++i, p += BytesPerPixel) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

void TKivDibEmpty::Draw(TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height, int32_t,
                        int32_t) {
    // The panel's back buffer first (see TKivDib::Draw).
    if (target && typeid(*target) == typeid(TKivDibBitmap))
        FillBitmapRect(*static_cast<TKivDibBitmap*>(target), destX, destY, width, height, m_Color);
    else if (auto* dib = dynamic_cast<TKivDib*>(target))
        dib->FillRect(destX, destY, width, height, m_Color);
    else if (auto* bitmap = dynamic_cast<TKivDibBitmap*>(target))
        FillBitmapRect(*bitmap, destX, destY, width, height, m_Color);
    else
        throw Exception("TKivDibEmpty: Unknown destination: " +
                        (target ? target->ClassName() : std::string("nil")));
}

void TKivDibEmpty::DrawOnCanvas(Platform::Gdi::TCanvas& canvas, int32_t destX, int32_t destY, int32_t width,
                                int32_t height, int32_t, int32_t) {
    canvas.GetBrush().SetColor(m_Color);
    canvas.FillRect(Platform::Gdi::RECT{destX, destY, destX + width, destY + height});
}

// ---- platform bitmap helpers ----

int32_t KivBitmapStride(int32_t width, int32_t bits) {
    if (bits != 8 && bits != 16 && bits != 24)
        return 0;
    return ((width * bits + 31) / 8) & ~3;
}

int32_t KivBitmapBufferSize(TBitmap& bitmap) {
    return bitmap.GetHeight() *
           KivBitmapStride(bitmap.GetWidth(), Platform::Gdi::BitsOfPixelFormat(bitmap.GetPixelFormat()));
}

void SetFormatAndSize(TBitmap& bitmap, int32_t width, int32_t height, int32_t bits) {
    if (bits == 8)
        bitmap.SetPixelFormat(Platform::Gdi::pf8bit);
    else if (bits == 24)
        bitmap.SetPixelFormat(Platform::Gdi::pf24bit);
    else if (bits != 0)
        bitmap.SetPixelFormat(Platform::Gdi::pf16bit);
    if (bitmap.GetWidth() != width || bitmap.GetHeight() != height)
        bitmap.SetSize(width, height);
}

void BlitTo(TBitmap& bitmap, TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height,
            int32_t srcX, int32_t srcY) {
    if (dynamic_cast<TKivDibEmpty*>(target))
        return;
    if (auto* dib = dynamic_cast<TKivDib*>(target)) {
        // Through a TKivDib of the bitmap: the same clipping and conversion.
        TKivDib copy;
        copy.AssignBitmap(bitmap);
        copy.Draw(dib, destX, destY, width, height, srcX, srcY);
        return;
    }
    if (auto* other = dynamic_cast<TBitmap*>(target)) {
        if (bitmap.GetEmpty() || other->GetEmpty())
            return;
        Platform::Gdi::BitBlt(other->GetCanvas().GetHandle(), destX, destY, width, height,
                              bitmap.GetCanvas().GetHandle(), srcX, srcY, Platform::Gdi::SRCCOPY);
        return;
    }
    throw Exception("TKivBitmap.BitBlt: Unknown desitination class: " +
                    (target ? target->ClassName() : std::string("nil")));
}

void FillBitmapRect(TBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) {
    if (bitmap.GetEmpty())
        return;
    if (bitmap.GetPixelFormat() == Platform::Gdi::pf24bit) {
        // The placeholders of every panel render land here: the brush's
        // bytes straight into the pixels, clipped as the platform's fill
        // clips, rather than a brush and a fill a rectangle.
        const Platform::Gdi::RECT rect{x, y, x + width, y + height};
        const int64_t left = std::max<int64_t>(rect.left, 0),
                      right = std::min<int64_t>(rect.right, bitmap.GetWidth());
        const int64_t top = std::max<int64_t>(rect.top, 0),
                      bottom = std::min<int64_t>(rect.bottom, bitmap.GetHeight());
        if (left >= right || top >= bottom)
            return;
        // A brush keeps the low three bytes: 0x00BBGGRR, stored blue first.
        const uint8_t pixel[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                                  static_cast<uint8_t>(color)};
        const size_t bytes = static_cast<size_t>(right - left) * 3;
        uint8_t* model = bitmap.ScanLine(static_cast<int32_t>(top)) + static_cast<size_t>(left) * 3;
        for (size_t i = 0; i < bytes; i += 3) std::memcpy(model + i, pixel, 3);
        if (bottom - top > 1) {
            // Rows lie a fixed step apart, up or down as the bitmap is stored.
            const ptrdiff_t step =
                bitmap.ScanLine(static_cast<int32_t>(top) + 1) - bitmap.ScanLine(static_cast<int32_t>(top));
            uint8_t* row = model;
            for (int64_t i = top + 1; i < bottom; ++i) {
                row += step;
                std::memcpy(row, model, bytes);
            }
        }
        return;
    }
    Platform::Gdi::TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetBrush().SetColor(color);
    canvas.FillRect(Platform::Gdi::RECT{x, y, x + width, y + height});
}
