#include "Graphics/TextInputAssetsUnit.h"

#include "Graphics/Assets/AssetFiles.h"

TTextInputAssets::TTextInputAssets(TComponent* owner)
    : TComponent(owner), m_Bitmaps(CreateAssetCollection(this, "TextInputBitmaps")) {}
