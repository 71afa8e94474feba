#pragma once
// The players' decode pool (internal to the player, PhotoPlayer.h): a few
// threads shared by every player of the process, taking decodes in the order
// they were asked for.
//
// A decode owns everything it touches: its options and abort flag, its result
// and a share of its player's TPhotoPlayerChannel. The player may therefore
// close or end at any moment; it sets the abort flag and leaves, and the
// finished decode posts to a channel that is closed, which posts nothing.
//
// At process exit the pool aborts what runs, drops what waits and joins its
// threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Messaging/Messaging.h"

namespace Platform::Imaging::PhotoPlayerDetail {

// The way from the pool to one player's message window. Close happens on the
// player's thread before its window goes; Post holds the lock for the whole
// post, so once Close returns nothing more reaches the window.
class TPhotoPlayerChannel {
public:
    explicit TPhotoPlayerChannel(TWindowHandle window) : m_Window(window) {}
    bool Post(uint32_t msg, WPARAM wParam, LPARAM lParam);
    void Close();

private:
    std::mutex m_Lock;
    TWindowHandle m_Window;
};

enum class TPhotoDecodeKind : uint8_t {
    First,  // the Open's decode (notice 1 or 2)
    Full,   // the full image a zoom asked for (notice 8)
};

struct TPhotoDecode {
    TPhotoDecodeKind Kind = TPhotoDecodeKind::First;
    uint64_t Generation = 0;  // the Open it belongs to
    std::string Path;
    TDecodeOptions Options;
    std::atomic<bool> Abort{false};
    std::shared_ptr<TPhotoPlayerChannel> Channel;
    uint32_t DoneMessage = 0;

    // Written by the pool before the post, read by the player after it.
    TDecodeResult Result = TDecodeResult::Aborted;
    TDecodedImage Image;
    int32_t FullWidth = 0;  // the stored size, before DCT scaling
    int32_t FullHeight = 0;
    std::string Error;
};

// Queues a decode; when it ends (unless aborted) the pool posts DoneMessage
// with the decode's generation through its channel.
void SubmitPhotoDecode(std::shared_ptr<TPhotoDecode> decode);

// Decodes queued or running (tests wait for 0).
int PhotoDecodesPending();

}  // namespace Platform::Imaging::PhotoPlayerDetail
