#pragma once
// The photo kind's tag reader, which the search calls for every new or changed
// picture or video: capture date, description, make and model through the
// imaging layer's tagger, width, height and bits per pixel through its header
// probe, and the media fingerprint.
//
// Fields filled: Texts[0] description, Texts[1] the date key
// (DateTimeToKeyString), Texts[2] make, Texts[3] model (texts trimmed with
// KivAnsiTrim, '' when a tag is missing); Numbers[0] width, Numbers[1] height,
// Numbers[2] bits per pixel, Numbers[3] 0; Checksum (kind 1; a fingerprint
// that comes out all zero is stored as 01 00 ... 00, so a readable file never
// carries the "no fingerprint" value).
//
// The date is the first of EXIF DateTimeOriginal (0x9003), DateTime (0x0132)
// and the tagger's file date (0x1FFF, the file's local last-write time). A
// video (IsVideoFile) is dated by the file and never reaches the tagger or the
// probe; its numbers 1 to 3 keep what they had.
//
// Files are outside input: a file that cannot be opened, one the tagger cannot
// parse, and a picture whose headers the probe refuses answer false with the
// debug line "GetTag: <reason>" and leave the checksum as it was. A picture in
// a format the probe does not know keeps its numbers and is still read.
//
// Created, used and freed on one thread.

#include <memory>

#include "MediaLibrary/KivMediaCheckSum.h"
#include "MediaLibrary/MusicFileItem.h"

namespace Platform::Imaging {
class TImageTagger;
enum class TPixelLayout : uint8_t;
}  // namespace Platform::Imaging

class TKivPhotoTag : public TKivTagger {
public:
    // A tagger that cannot be created leaves Tagger nil (debug line
    // "Create: Exception <reason>"); every picture then answers false.
    TKivPhotoTag();
    ~TKivPhotoTag() override;

    bool Reset() override;
    bool ReadTags(TMusicFileItem* item) override;

    // The bits per pixel of a pixel layout (0 for CMYK and unknown layouts).
    static int BitsPerPixel(Platform::Imaging::TPixelLayout layout);

    std::unique_ptr<TKivMediaCheckSum> CheckSum;
    std::unique_ptr<Platform::Imaging::TImageTagger> Tagger;  // nil when it could not be created
};
