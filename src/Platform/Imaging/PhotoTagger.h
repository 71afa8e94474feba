#pragma once
// The photo library's tagger as the photo browser calls it: open a photo by
// drive path, read and change its text and date tags and its orientation,
// and save the changes back into the photo. Results are the library's status
// codes (PhotoOk and the codes below); strings are UTF-8.
//
// Orientation is in quarter turns clockwise, 0..3, for EXIF 1, 6, 3, 8. The
// mirrored EXIF values 2, 7, 4, 5 read as the same turns (0, 1, 2, 3) and a
// new turn set on a mirrored photo is written mirrored, so the mirror the
// camera recorded is kept.
//
// Saving rewrites the user's photo, so it is all or nothing: Save starts a
// worker thread that reads the photo, writes the changed tags into a copy
// beside it (exclusive temporary, the photo's mode and owner), flushes the
// copy, reads it back, renames it over the photo and flushes the folder
// (SavePhotoTags). A failure at any step, or the process dying at any point,
// leaves the photo byte-identical; a temporary a dead saver left behind ends
// in ".tmp" (it matches no photo mask) and the next save of that photo
// removes it. The save is refused, and nothing written, when the photo cannot
// be opened for writing or has no write permission bit at all (a rename would
// otherwise bypass a read-only file),
// when its owner and group cannot be given to the copy, when another process
// holds an OFD lock on it (a viewer's lock on the displayed photo), when it is
// no longer the regular file that was opened at that name, and for formats
// whose tags the library cannot write (GIF, BMP).
//
// Completion: exactly one Progress per Save that answered PhotoOk, with code
// SaveProgressDone or SaveProgressFailed and the photo's drive path, delivered
// on the thread that called Save through that thread's message loop (a message
// window the tagger makes there). A tagger destroyed with a report still
// undelivered delivers it from the destructor. Save with no change answers
// PhotoNothingToSave and reports nothing.
//
// A tagger serves one thread (the one that calls Save); the save itself works
// on a snapshot of the changes, so Close or a new Open may follow at once.
//
// Continued in: PhotoTagger_Save.cpp (SavePhotoTags).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Imaging/ImageTagger.h"

namespace Platform::Imaging {

inline constexpr int32_t PhotoOk = 0;
inline constexpr int32_t PhotoNothingToSave = 1;
inline constexpr int32_t PhotoFailed = int32_t(0x80004005);
inline constexpr int32_t PhotoNotSupported = int32_t(0x80004001);
inline constexpr int32_t PhotoBusy = int32_t(0x8000000A);

inline constexpr int32_t SaveProgressDone = 1024;
inline constexpr int32_t SaveProgressFailed = 1025;

class IKivPhototagger2Callback {
public:
    virtual ~IKivPhototagger2Callback() = default;
    // code 1024: the write of fileName is complete; other codes: it failed.
    virtual int32_t Progress(int32_t code, const std::string& fileName) = 0;
};

class IKivPhototagger {
public:
    virtual ~IKivPhototagger() = default;
    // Opens the tags of a photo (a drive path), closing what was open.
    virtual int32_t Open(const std::string& path) = 0;
    virtual int32_t SetStringTag(int32_t tag, const std::string& value) = 0;
    virtual int32_t GetStringTag(int32_t tag, std::string& value) = 0;
    virtual int32_t SetOrientation(int32_t value) = 0;
    virtual int32_t GetOrientation(int32_t& value) = 0;
    // fileTime: 100 ns units since 1601, wall-clock without a zone (ImageTagger.h).
    virtual int32_t SetDateTag(int32_t tag, int64_t fileTime) = 0;
    virtual int32_t GetDateTag(int32_t tag, int64_t& fileTime) = 0;
    virtual int32_t Save() = 0;
    virtual int32_t Close() = 0;
    virtual int32_t GetImageSize(int32_t& width, int32_t& height) = 0;
    // Where completions go; shared, as the callers keep their own reference.
    virtual int32_t SetCallback(std::shared_ptr<IKivPhototagger2Callback> callback) = 0;
};

// The same operations at the same places.
class IKivPhototagger2 : public IKivPhototagger {};

// The transcoder object is created by the transcoding rules and never called.
class IKivPhotoTranscoder {
public:
    virtual ~IKivPhotoTranscoder() = default;
};

// Raise Exception when the library cannot serve (SetTaggerFailure).
std::unique_ptr<IKivPhototagger2> CreateKivPhototagger();
std::unique_ptr<IKivPhotoTranscoder> CreateKivPhotoTranscoder();

// EXIF orientation value <-> quarter turns and mirror (see above).
int32_t TurnsOfOrientation(uint16_t exifValue);
uint16_t OrientationOfTurns(int32_t turns, uint16_t currentExifValue);

// The save itself, on the calling thread: applies edits to the photo at
// nativePath as described above. False with error; the photo is then
// untouched and no temporary is left.
bool SavePhotoTags(const std::string& nativePath, const std::vector<TTagEdit>& edits, std::string& error);

// Test seam: the save fails at this step as if the system had refused it
// (None: no failure).
enum class TSaveStep : uint8_t { None, Copy, Flush, ReadBack, Rename };
void SetSaveFailure(TSaveStep step);

}  // namespace Platform::Imaging
