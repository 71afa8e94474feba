#pragma once
// Unit TextInputAssetsUnit: TTextInputAssets, the four arrows of the screen
// keyboard's input bar: "up", "down" (20 x 12), "left", "right" (12 x 19) in
// the collection Bitmaps (generated from assets/graphics/textinputassets.cat
// as TextInputBitmaps).
//
// Ownership: the collection is a component of the module.
// Thread: main thread.

#include "Platform/Classes/Component.h"

class TKivBitmaps;

class TTextInputAssets : public TComponent {
public:
    // Raises EResNotFound when the collection cannot be had.
    explicit TTextInputAssets(TComponent* owner);
    TKivBitmaps* Bitmaps() const { return m_Bitmaps; }

private:
    TKivBitmaps* m_Bitmaps;
};
