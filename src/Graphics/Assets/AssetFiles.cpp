#include "Graphics/Assets/AssetFiles.h"

#include <cstdlib>
#include <vector>

#include "Graphics/KivBitmaps.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Stream.h"
#include "Platform/System/NativeFiles.h"

namespace {

// Far above the largest collection the generator writes (a few hundred KB).
constexpr uint64_t MaxBlobSize = uint64_t(64) << 20;

}  // namespace

std::string AssetGraphicsFolder() {
    if (const char* assets = std::getenv("KIV_ASSETS"); assets && *assets)
        return std::string(assets) + "/graphics/";
    return GetApplicationPath() + "assets/graphics/";
}

void LoadAssetCollection(TKivBitmaps& collection, const std::string& name) {
    std::vector<uint8_t> blob;
    if (!Platform::ReadNativeFile(AssetGraphicsFolder() + name + ".kbc", blob, MaxBlobSize))
        throw EResNotFound("Resource " + name + " not found");
    TReadOnlyMemoryStream stream(blob.data(), static_cast<int64_t>(blob.size()));
    try {
        collection.ReadData(stream);
    } catch (const Exception& e) {
        throw EResNotFound("Resource " + name + " is damaged: " + e.Message());
    }
}

TKivBitmaps* CreateAssetCollection(TComponent* owner, const std::string& name) {
    auto* collection = new TKivBitmaps(owner);
    // A collection that failed to load must not stay with its owner under its
    // name: a later attempt (the tray retries its icons) would be refused as a
    // second component of that name instead of loading.
    try {
        collection->SetName(name);
        LoadAssetCollection(*collection, name);
    } catch (...) {
        delete collection;
        throw;
    }
    return collection;
}
