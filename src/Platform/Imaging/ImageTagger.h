#pragma once
// The photo library's tagger: EXIF tags of a picture by tag number, through
// exiv2. Shaped as the suite calls it (open a file; a text tag by number; a
// date tag by number giving a file time). Changes are held here as edits;
// ApplyTagEdits writes them into a photo's bytes in memory, and the photo
// tagger (PhotoTagger.h) puts the result in place through the safe-write path.
//
// Tags are looked up in the main image directory, then in the EXIF directory
// (DateTimeOriginal 0x9003 lives there, DateTime 0x0132 and the texts 0x010E,
// 0x010F, 0x0110 in the main one).
//
// Tag 0x1FFF is no EXIF tag: it answers the file's last-write time as local
// wall-clock time, the date the suite gives a video, so that a picture without
// an EXIF date still has one. It answers for every file the tagger opened.
//
// Dates: EXIF stores "YYYY:MM:DD HH:MM:SS" without a zone; the file time
// answered carries that wall-clock time unconverted (read it back with a
// conversion that applies no zone). A date that names no real day or time
// fails.
//
// Texts are UTF-8; EXIF ASCII bytes that are not UTF-8 are read as Latin-1.
//
// The file's bytes are outside input: a file exiv2 cannot parse fails Open, and
// every later tag then fails. Never raises. One tagger serves one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Imaging {

class TImageFile;

inline constexpr uint16_t TagImageDescription = 0x010E;
inline constexpr uint16_t TagMake = 0x010F;
inline constexpr uint16_t TagModel = 0x0110;
inline constexpr uint16_t TagDateTime = 0x0132;
inline constexpr uint16_t TagDateTimeOriginal = 0x9003;
inline constexpr uint16_t TagDateTimeDigitized = 0x9004;
inline constexpr uint16_t TagFileDate = 0x1FFF;
inline constexpr uint16_t TagOrientation = 0x0112;

enum class TTagValueKind : uint8_t { Text, Short };

// One tag's new value, applied to the photo's bytes as they are when written
// (so a change another program made to other tags meanwhile survives).
struct TTagEdit {
    uint16_t Tag = 0;
    TTagValueKind Kind = TTagValueKind::Text;
    std::string Text;
    uint16_t Number = 0;
};

class TImageTagger {
public:
    // Raises Exception with the reason when the tag library cannot serve
    // (see SetTaggerFailure).
    TImageTagger();
    ~TImageTagger();
    TImageTagger(const TImageTagger&) = delete;
    TImageTagger& operator=(const TImageTagger&) = delete;

    // Reads the metadata of the open file; false (with LastError) when it is
    // no image the library knows or its metadata is malformed. The file must
    // stay open while tags are read.
    bool Open(TImageFile& file);
    void Close();

    bool GetTextTag(uint16_t tag, std::string& value);
    // fileTime: 100 ns units since 1601-01-01, wall-clock as described above.
    bool GetDateTag(uint16_t tag, int64_t& fileTime);

    // Writing, in memory until ApplyTagEdits: a text tag the library types as
    // EXIF ASCII (UTF-8 without NUL); a date tag (36867, 306, 36868) from a
    // wall-clock file time; tag 0x1FFF accepts any date and changes nothing.
    // A value equal to the stored one records no edit. Reads answer the new
    // values at once.
    bool SetTextTag(uint16_t tag, const std::string& value);
    bool SetDateTag(uint16_t tag, int64_t fileTime);
    // The EXIF orientation value 1..8; 1 when the file has none or an invalid one.
    bool GetOrientationValue(uint16_t& value);
    bool SetOrientationValue(uint16_t value);

    const std::vector<TTagEdit>& Edits() const;
    void ClearEdits();

    const std::string& LastError() const { return m_LastError; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_Impl;
    std::string m_LastError;
};

// Writes edits into image, the bytes of a JPEG, PNG or TIFF file, through the
// tag library, without touching a file: out is the new file. A JPEG's scan
// data is carried over byte for byte. False with error when the library cannot
// write the format or refuses the bytes. Thread-safe.
bool ApplyTagEdits(const std::string& image, const std::vector<TTagEdit>& edits, std::string& out,
                   std::string& error);
// The same in two parts, so a writer need not join them: the new file is head
// followed by image's bytes from keepFrom on (keepFrom is image.size() when
// head is the whole file).
bool ApplyTagEdits(const std::string& image, const std::vector<TTagEdit>& edits, std::string& head,
                   size_t& keepFrom, std::string& error);

// Test seam: while reason is not empty, creating a tagger raises it, as when
// the tag library is missing.
void SetTaggerFailure(const std::string& reason);

}  // namespace Platform::Imaging
