#include "Graphics/MusicDisplay.h"

#include <memory>

#include "Graphics/KivBitmapGlobals.h"
#include "Graphics/KivSurfaceData.h"

void TKivDarkenBitmap::SetDarken(uint8_t value) {
    if (value == m_Darken)
        return;
    m_Darken = value;
    // The buffer holds the same pixels: only the places it is copied to change.
    if (DarkensOnCopy())
        InvalidateParent();
    else
        Invalidate();
}

void TKivDarkenBitmap::SetDarkenOnCopy(bool value) {
    if (value == m_DarkenOnCopy)
        return;
    m_DarkenOnCopy = value;
    if (m_Darken > 0)
        Invalidate();
}

void TKivDarkenBitmap::CopyShown(const TKivBitmapData& dst, int32_t dstX, int32_t dstY, int32_t width,
                                 int32_t height, int32_t srcX, int32_t srcY) {
    if (!Routines())
        return;
    if (DimsCopies())
        Routines()->CopyTint(&dst, &GetImageData(), dstX, dstY, width, height, srcX, srcY, TintColor());
    else
        Routines()->Copy(&dst, &GetImageData(), dstX, dstY, width, height, srcX, srcY);
}

void TKivDarkenBitmap::PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                       const TRect& clipRect) {
    TKivBitmap::PaintChildrenTo(target, destRect, srcRect, clipRect);
    if (m_Darken > 0 && !(target == this && DarkensOnCopy()))
        target->FillRect(destRect, DimColor());
}

void TKivDarkenBitmap::PaintChildrenToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                         const TRect& clipRect) {
    TKivBitmap::PaintChildrenToDC(dc, destRect, srcRect, clipRect);
    if (m_Darken > 0)
        DimDC(dc, destRect);
}

void TKivDarkenBitmap::DimDC(Platform::Gdi::HDC dc, const TRect& destRect) {
    const int32_t width = destRect.Width(), height = destRect.Height();
    if (width <= 0 || height <= 0)
        return;
    struct TFree {
        void operator()(TKivBitmap* node) const { TObject::Free(node); }
    };
    std::unique_ptr<TKivBitmap, TFree> scratch(new TKivBitmap());
    scratch->SetImageSize(width, height);
    {
        TKivGdiLockGuard lock;
        Platform::Gdi::BitBlt(scratch->GetDC(), 0, 0, width, height, dc, destRect.Left, destRect.Top,
                              Platform::Gdi::SRCCOPY);
    }
    scratch->FillRect(TRect{0, 0, width, height}, DimColor());
    TKivGdiLockGuard lock;
    Platform::Gdi::BitBlt(dc, destRect.Left, destRect.Top, width, height, scratch->GetDC(), 0, 0,
                          Platform::Gdi::SRCCOPY);
}

void TKivDarkenBitmap::DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                              const TRect& clipRect) {
    if (DimsCopies() && Routines() && PixelFormat() == pf24bit && target->PixelFormat() == pf24bit) {
        const TKivBitmapData& src = GetImageData();
        const TKivBitmapData& dst = target->GetWritableImageData();
        Routines()->CopyTint(&dst, &src, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(),
                             srcRect.Left, srcRect.Top, TintColor());
        return;
    }
    TKivBitmap::DrawTo(target, destRect, srcRect, clipRect);
    if (DimsCopies())
        target->FillRect(destRect, DimColor());
}

void TKivDarkenBitmap::StretchDrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                     const TRect& clipRect) {
    TKivBitmap::StretchDrawTo(target, destRect, srcRect, clipRect);
    if (DimsCopies())
        target->FillRect(destRect, DimColor());
}

void TKivDarkenBitmap::DrawToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                const TRect& clipRect) {
    TKivBitmapData surface;
    if (DimsCopies() && Routines() && PixelFormat() == pf24bit && KivSurfaceData(dc, surface)) {
        // Straight from the buffer into the window's pixels, cut to them.
        TRect d = destRect, s = srcRect, c{0, 0, surface.Width, surface.Height};
        s.Right = s.Left + d.Width();
        s.Bottom = s.Top + d.Height();
        if (ClipBlitRects(d, s, c, ImageWidth(), ImageHeight(), surface.Width, surface.Height))
            Routines()->CopyTint(&surface, &GetImageData(), d.Left, d.Top, d.Width(), d.Height(), s.Left,
                                 s.Top, TintColor());
        return;
    }
    TKivBitmap::DrawToDC(dc, destRect, srcRect, clipRect);
    if (DimsCopies())
        DimDC(dc, destRect);
}

void TKivDarkenBitmap::StretchDrawToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                       const TRect& clipRect) {
    TKivBitmap::StretchDrawToDC(dc, destRect, srcRect, clipRect);
    if (DimsCopies())
        DimDC(dc, destRect);
}

void TPresentKivBitmap::SetPresent(bool value) {
    if (value != m_Present)
        ChangePresent(value);
}

void TPresentKivBitmap::ChangePresent(bool value) {
    m_Present = value;
}

void TPresentKivDarkenBitmap::SetPresent(bool value) {
    if (value != m_Present)
        ChangePresent(value);
}

void TPresentKivDarkenBitmap::ChangePresent(bool value) {
    m_Present = value;
}
