#include "Graphics/Assets/CommonBitmapAssets.h"

#include "Graphics/Assets/AssetFiles.h"

TCommonBitmapAssetsForm::TCommonBitmapAssetsForm(TComponent* owner)
    : TComponent(owner),
      m_CommonBitmaps(CreateAssetCollection(this, "CommonBitmaps")),
      m_CommonTVModeBitmaps(CreateAssetCollection(this, "CommonTVModeBitmaps")),
      m_CommonPCModeBitmaps(CreateAssetCollection(this, "CommonPCModeBitmaps")) {}
