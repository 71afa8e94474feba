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

    // 0 no dimming .. 255 black. A change repaints the whole node.
    uint8_t Darken() const { return m_Darken; }
    virtual void SetDarken(uint8_t value);

    // The children as the node composes them, then, while Darken is above 0,
    // black blended over destRect keeping (255 - Darken)/255 of each pixel:
    // the dimming covers the children and what the node painted before them.
    void PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                         const TRect& clipRect) override;
    // The same onto a device context (a window composed without a buffer in
    // between): the dimmed area passes through a 24-bit scratch image.
    void PaintChildrenToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                           const TRect& clipRect) override;

private:
    uint8_t m_Darken = 0;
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
