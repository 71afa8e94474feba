#include "Graphics/Assets/TVModeAssets.h"

#include "Graphics/Assets/AssetFiles.h"

TTVModeAssetsForm::TTVModeAssetsForm(TComponent* owner)
    : TComponent(owner), m_TvIcons(CreateAssetCollection(this, "TvIcons")) {}
