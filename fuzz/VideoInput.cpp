// Arbitrary bytes as a media file, through the engine's in-memory reader into
// the demuxer's open and probe and the first frames of the video, at the
// start and at a tenth of the duration: each ends in a picture or a failure,
// never a crash, a read past the bytes or an allocation above the frame cap.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Video/MediaInput.h"

using namespace Platform::Video;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::unique_ptr<TMediaInput> input =
        TMediaInput::OpenBytes(std::vector<uint8_t>(data, data + size), error);
    if (!input)
        return 0;
    (void)input->DurationMs();
    (void)input->CanSeek();
    for (double fraction : {0.0, 0.1}) {
        TVideoPicture picture;
        if (GrabVideoFrame(*input, fraction, nullptr, picture, error) &&
            picture.Pixels.size() != size_t(picture.Stride) * size_t(picture.Height))
            __builtin_trap();
    }
    // The decoders' set-up for every stream the probe chose.
    for (int stream : {input->VideoStream(), input->AudioStream()})
        if (stream >= 0)
            (void)input->OpenDecoder(stream, 1, error);
    return 0;
}
