#include "Player/Panel/VelmorAssets.h"

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"

TVelmorAssetsForm::TVelmorAssetsForm(TComponent* owner)
    : TComponent(owner),
      m_ArrowAssets(CreateAssetCollection(this, "ArrowAssets")),
      m_FontAssets(CreateAssetCollection(this, "FontAssets")),
      m_MenuAssets(CreateAssetCollection(this, "MenuAssets")),
      m_SourceAssets(CreateAssetCollection(this, "SourceAssets")),
      m_ControlAssets(CreateAssetCollection(this, "ControlAssets")),
      m_PadAssets(CreateAssetCollection(this, "PadAssets")),
      m_MiscAssets(CreateAssetCollection(this, "MiscAssets")) {}

std::unique_ptr<TPanelAssets> LoadPanelAssets() {
    std::unique_ptr<TVelmorAssetsForm, void (*)(TVelmorAssetsForm*)> form(
        new TVelmorAssetsForm(nullptr), [](TVelmorAssetsForm* f) { TObject::Free(f); });
    auto assets = std::make_unique<TPanelAssets>();
    assets->Arrows = LoadContainer(form->ArrowAssets());
    assets->Sources = LoadContainer(form->SourceAssets());
    assets->Misc = LoadContainer(form->MiscAssets());
    assets->Controls = LoadContainer(form->ControlAssets());
    assets->Menus = LoadContainer(form->MenuAssets());
    assets->Pad = LoadContainer(form->PadAssets());
    assets->Font = LoadContainer(form->FontAssets());
    return assets;
}
