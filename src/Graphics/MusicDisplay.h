#pragma once
// Unit MusicDisplay: the node classes most views of the browsers derive from.
// TKivDarkenBitmap dims everything it has composed (overlays, views in the
// background); the Present classes carry a flag that is set while the view is
// the one on screen, and descendants react to its change in ChangePresent.
//
// Thread: main thread, like every node.

#include <cstdint>

#include "Graphics/KivBitmap.h"

class TKivDarkenBitmap : public TKivBitmap {
public:
    explicit TKivDarkenBitmap(TKivObjects* objects = nullptr) : TKivBitmap(objects) {}

    // 0 no dimming .. 255 black. A change repaints the whole node, or, while
    // the darkness is applied on copy, only where the node is shown.
    uint8_t Darken() const { return m_Darken; }
    virtual void SetDarken(uint8_t value);

    // A buffered node may keep its buffer undimmed and dim while its buffer
    // is copied out (into a parent or the window): a change of darkness then
    // costs one pass over the shown pixels instead of composing the node
    // again. What the node shows is the same either way; readers of the
    // buffer itself take the shown pixels from CopyShown.
    bool DarkenOnCopy() const { return m_DarkenOnCopy; }
    void SetDarkenOnCopy(bool value);
    // Darkness is applied on copy: the option is on and the node buffered.
    bool DarkensOnCopy() const { return m_DarkenOnCopy && Buffered(); }
    // The part (srcX, srcY, width, height) of the image as the node shows
    // it, written at (dstX, dstY) of dst (both pf24bit, clipped by the caller).
    void CopyShown(const TKivBitmapData& dst, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                   int32_t srcX, int32_t srcY);

    // The children as the node composes them, then, while Darken is above 0,
    // black blended over destRect keeping (255 - Darken)/255 of each pixel:
    // the dimming covers the children and what the node painted before them.
    // Composing its own buffer while darkening on copy, the node leaves the
    // dimming to the copies.
    void PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                         const TRect& clipRect) override;
    // The same onto a device context (a window composed without a buffer in
    // between): the dimmed area passes through a 24-bit scratch image.
    void PaintChildrenToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                           const TRect& clipRect) override;
    // The copies of the buffer, dimmed on the way while darkening on copy:
    // the same blend as above in one pass from buffer to target.
    void DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override;
    void StretchDrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                       const TRect& clipRect) override;
    void DrawToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                  const TRect& clipRect) override;
    void StretchDrawToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                         const TRect& clipRect) override;

private:
    bool DimsCopies() const { return m_Darken > 0 && DarkensOnCopy(); }
    // The fill that dims: black keeping (255 - Darken)/255.
    uint32_t DimColor() const { return static_cast<uint32_t>(255 - m_Darken) << 24; }
    // The tint colour of the same blend (black of weight Darken).
    uint32_t TintColor() const { return static_cast<uint32_t>(m_Darken) << 24; }
    // Dims destRect of dc in place through a scratch image.
    void DimDC(Platform::Gdi::HDC dc, const TRect& destRect);

    uint8_t m_Darken = 0;
    bool m_DarkenOnCopy = false;
};

class TPresentKivBitmap : public TKivBitmap {
public:
    explicit TPresentKivBitmap(TKivObjects* objects = nullptr) : TKivBitmap(objects) {}

    bool Present() const { return m_Present; }
    // ChangePresent only when value differs from Present.
    virtual void SetPresent(bool value);
    // Stores Present and repaints nothing; overrides react to being shown or
    // hidden and call this one.
    virtual void ChangePresent(bool value);

private:
    bool m_Present = false;
};

class TPresentKivDarkenBitmap : public TKivDarkenBitmap {
public:
    explicit TPresentKivDarkenBitmap(TKivObjects* objects = nullptr) : TKivDarkenBitmap(objects) {}

    bool Present() const { return m_Present; }
    virtual void SetPresent(bool value);
    virtual void ChangePresent(bool value);

private:
    bool m_Present = false;
};
