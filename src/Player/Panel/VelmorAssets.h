#pragma once
// Unit VelmorAssets: TVelmorAssetsForm, the panel's artwork as seven bitmap
// collections (generated from assets/graphics/velmorassets.cat under the same
// names), and the conversion the panel makes of it at start.
//
// Ownership: the collections are components of the module.
// Thread: main thread.

#include <memory>

#include "Platform/Classes/Component.h"
#include "Player/Panel/ButtonAsset.h"

class TKivBitmaps;

class TVelmorAssetsForm : public TComponent {
public:
    // Raises EResNotFound naming the collection that is missing or damaged.
    explicit TVelmorAssetsForm(TComponent* owner);

    TKivBitmaps* ArrowAssets() const { return m_ArrowAssets; }
    TKivBitmaps* FontAssets() const { return m_FontAssets; }
    TKivBitmaps* MenuAssets() const { return m_MenuAssets; }
    TKivBitmaps* SourceAssets() const { return m_SourceAssets; }
    TKivBitmaps* ControlAssets() const { return m_ControlAssets; }
    TKivBitmaps* PadAssets() const { return m_PadAssets; }
    TKivBitmaps* MiscAssets() const { return m_MiscAssets; }

private:
    TKivBitmaps* m_ArrowAssets;
    TKivBitmaps* m_FontAssets;
    TKivBitmaps* m_MenuAssets;
    TKivBitmaps* m_SourceAssets;
    TKivBitmaps* m_ControlAssets;
    TKivBitmaps* m_PadAssets;
    TKivBitmaps* m_MiscAssets;
};

// Loads the module, converts its collections into the panel's containers and
// frees it. Raises EResNotFound as the module does.
std::unique_ptr<TPanelAssets> LoadPanelAssets();
