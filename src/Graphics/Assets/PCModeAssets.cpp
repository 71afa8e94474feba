#include "Graphics/Assets/PCModeAssets.h"

#include "Graphics/Assets/AssetFiles.h"

TPCModeAssetsForm::TPCModeAssetsForm(TComponent* owner)
    : TComponent(owner), m_PcIcons(CreateAssetCollection(this, "PcIcons")) {}
