#pragma once
// What the photo info panel needs of the full-screen photo view whose photo
// it shows, so that kiv_photoinfo never links the view's library: the view's
// node (the panel puts it into its picture frame), showing a file or none,
// the shown name, and the tagger of the shown photo.
//
// Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Imaging/PhotoTagger.h"

class TKivBitmap;

// Whether a show of the name already shown loads it again.
enum class TPhotoInfoShow : uint8_t { IfChanged, Always };

class IPhotoInfoPhotoView {
public:
    virtual ~IPhotoInfoPhotoView() = default;
    // The view itself; the panel parents it.
    virtual TKivBitmap* InfoPhotoNode() = 0;
    virtual void InfoShowFile(const std::string& fileName, TPhotoInfoShow show) = 0;
    // Shows nothing (an empty panel).
    virtual void InfoShowNothing() = 0;
    virtual std::string InfoCurrentFileName() = 0;
    // The shown photo's tagger, opened on it; nullptr without a picture or player.
    virtual std::shared_ptr<Platform::Imaging::IKivPhototagger2> InfoPhotoTagger() = 0;
};
