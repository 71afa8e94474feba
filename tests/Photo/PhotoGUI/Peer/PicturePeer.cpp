// Peer program of the photo picture's crash test: turns a photo and moves on
// over and over, so that a test can kill it at any point of a rotation write.
// It works in the test's KIV_ROOT and drive table (inherited).
//
//   PicturePeer <photo> <other photo>
// shows the photo, turns it a quarter further, shows the other photo (which
// starts the write) and prints "saving <n>"; once the write has reported it
// prints "saved <n>" and starts over. It runs until it is killed.

#include <cstdio>
#include <string>

#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Platform/Messaging/Messaging.h"

namespace {

template <typename TCondition>
void PumpUntil(TCondition condition) {
    while (!condition()) Platform::WaitMessage(50);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 64;
    const std::string photo = argv[1];
    const std::string other = argv[2];
    auto* picture = new TKivPhotoBitmap();
    picture->SetBounds(0, 0, 64, 48);
    for (int round = 1;; ++round) {
        picture->ShowPhoto(photo);
        PumpUntil([&] {
            Platform::ProcessMessages();
            return !picture->Loading();
        });
        picture->SetRotation(uint8_t((picture->GetRotation() + 1) % 4));
        picture->ShowPhoto(other);
        std::printf("saving %d\n", round);
        std::fflush(stdout);
        PumpUntil([&] {
            Platform::ProcessMessages();
            return PendingSaveCount() == 0 && !picture->Loading();
        });
        std::printf("saved %d\n", round);
        std::fflush(stdout);
    }
}
