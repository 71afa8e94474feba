#pragma once
// Helpers of the asset tests: collections loaded from the generated blobs
// and freed with the class library's Free.

#include <memory>
#include <string>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"

namespace AssetTest {

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

inline TOwned<TKivBitmaps> Load(const std::string& name) {
    TOwned<TKivBitmaps> collection(new TKivBitmaps());
    LoadAssetCollection(*collection, name);
    return collection;
}

// Whether two images differ in size or in any pixel.
bool Differ(TKivBitmap& a, TKivBitmap& b);
// The number of distinct colours of an image (stops counting at limit).
int ColourCount(TKivBitmap& image, int limit = 3);
// The .kbc files of a folder, sorted.
std::vector<std::string> BlobNames(const std::string& folder);

}  // namespace AssetTest
