#include "Graphics/MusicDisplay.h"

#include <memory>

#include "Graphics/KivBitmapGlobals.h"

void TKivDarkenBitmap::SetDarken(uint8_t value) {
    if (value == m_Darken)
        return;
    m_Darken = value;
    Invalidate();
}

void TKivDarkenBitmap::PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                       const TRect& clipRect) {
    TKivBitmap::PaintChildrenTo(target, destRect, srcRect, clipRect);
    if (m_Darken > 0)
        target->FillRect(destRect, static_cast<uint32_t>(255 - m_Darken) << 24);
}

void TKivDarkenBitmap::PaintChildrenToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                         const TRect& clipRect) {
    TKivBitmap::PaintChildrenToDC(dc, destRect, srcRect, clipRect);
    const int32_t width = destRect.Width(), height = destRect.Height();
    if (m_Darken == 0 || width <= 0 || height <= 0)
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
    scratch->FillRect(TRect{0, 0, width, height}, static_cast<uint32_t>(255 - m_Darken) << 24);
    TKivGdiLockGuard lock;
    Platform::Gdi::BitBlt(dc, destRect.Left, destRect.Top, width, height, scratch->GetDC(), 0, 0,
                          Platform::Gdi::SRCCOPY);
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
