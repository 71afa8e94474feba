// The photo picture's side of the photo library: the receiver of the completion
// reports of tag writes (rotation write-back).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Imaging/PhotoTagger.h"

class TKivPhotoTagger2Callback;

using TTaggerProgressEvent =
    std::function<void(TKivPhotoTagger2Callback& sender, int32_t code, const std::string& fileName)>;

// A tagger reports the end of every save it started exactly once, on the thread
// that called Save. A picture sets OnProgress to its own handler; a callback
// without one hands the report to the unit-wide default handler, so a save whose
// picture has gone still reaches the pending-save bookkeeping.
class TKivPhotoTagger2Callback : public Platform::Imaging::IKivPhototagger2Callback {
public:
    TTaggerProgressEvent OnProgress;

    int32_t Progress(int32_t code, const std::string& fileName) override;
};

using TSaveProgressHandler = std::function<void(int32_t code, const std::string& fileName)>;

// The unit-wide default handler; an empty handler drops reports nobody waits for.
// Answers the handler it replaces.
TSaveProgressHandler SetSaveProgressDefault(TSaveProgressHandler handler);

// The one callback without OnProgress that lives as long as the program.
std::shared_ptr<TKivPhotoTagger2Callback> DefaultTaggerCallback();
