#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"

#include <mutex>
#include <utility>

namespace {

// Reports arrive on the thread that started the save, but pictures of other
// threads may install or clear the default at the same time.
std::mutex& DefaultLock() {
    static std::mutex lock;
    return lock;
}

TSaveProgressHandler& DefaultHandler() {
    static TSaveProgressHandler handler;
    return handler;
}

}  // namespace

int32_t TKivPhotoTagger2Callback::Progress(int32_t code, const std::string& fileName) {
    if (OnProgress) {
        OnProgress(*this, code, fileName);
        return Platform::Imaging::PhotoOk;
    }
    TSaveProgressHandler handler;
    {
        std::lock_guard<std::mutex> guard(DefaultLock());
        handler = DefaultHandler();
    }
    if (handler)
        handler(code, fileName);
    return Platform::Imaging::PhotoOk;
}

TSaveProgressHandler SetSaveProgressDefault(TSaveProgressHandler handler) {
    std::lock_guard<std::mutex> guard(DefaultLock());
    return std::exchange(DefaultHandler(), std::move(handler));
}

std::shared_ptr<TKivPhotoTagger2Callback> DefaultTaggerCallback() {
    static const std::shared_ptr<TKivPhotoTagger2Callback> callback =
        std::make_shared<TKivPhotoTagger2Callback>();
    return callback;
}
