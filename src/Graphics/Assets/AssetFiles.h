#pragma once
// Where the generated artwork lives and how a data module takes a collection
// from it. The build writes every collection as a compressed bitmap-collection
// "Data" blob, <assets>/graphics/<Collection>.kbc, where <assets> is
// $KIV_ASSETS when set, else the folder "assets" beside the program.
//
// Thread: main thread.

#include <string>

#include "Platform/Classes/Exception.h"

class TComponent;
class TKivBitmaps;

// Raised when a collection is missing or damaged: "Resource %s not found" or
// "Resource %s is damaged: <reason>", as the platform reports a module whose
// stored form cannot be had.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// The folder of the generated collections, with a trailing separator.
std::string AssetGraphicsFolder();

// Replaces collection's images with those of the blob named name; raises
// EResNotFound. The blob is outside input: a damaged one is refused, never
// read past its end.
void LoadAssetCollection(TKivBitmaps& collection, const std::string& name);

// A collection component named name, owned by owner and filled from its blob.
TKivBitmaps* CreateAssetCollection(TComponent* owner, const std::string& name);
