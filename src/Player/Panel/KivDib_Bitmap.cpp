// The placeholder TKivDibEmpty and the platform bitmap helpers (see KivDib.h).

#include <algorithm>
#include <cstring>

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

void TKivDibEmpty::Draw(TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height, int32_t,
                        int32_t) {
    if (auto* dib = dynamic_cast<TKivDib*>(target))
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
    Platform::Gdi::TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetBrush().SetColor(color);
    canvas.FillRect(Platform::Gdi::RECT{x, y, x + width, y + height});
}
