#pragma once
// The records that pass between the media search and the media databases:
// one found file (TMusicFileItem), the database's record of a file it already
// holds (TMusicFileRecord), and the abstract tag reader (TKivTagger) that the
// search calls for every new or changed file.
//
// Times are file times (100 ns since 1601-01-01 UTC). A file's stamp is its
// last-write time, creation time and size; the search compares stamps to tell
// changed files from unchanged ones (the last-access time is not part of it).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/KivMediaCheckSum.h"
#include "Platform/Classes/Object.h"

struct TMusicFileItem {
    std::string Path;
    // Tag texts; the photo tag reader fills the first four (the second is the
    // date key of the picture, or of the file for a video).
    std::array<std::string, 5> Texts;
    // Tag numbers; the photo tag reader fills the first three and sets the
    // fourth to 0.
    std::array<int32_t, 4> Numbers{};
    int64_t LastWriteTime = 0;
    int64_t CreationTime = 0;
    uint64_t Size = 0;
    int64_t LastAccessTime = 0;
    // All zero when the tag reader has not run or could not read the file.
    TKivMediaDigest Checksum{};
    std::array<std::string, 2> MoreTexts;
    std::array<uint8_t, 20> MoreNumbers{};
    std::string LastText;
};

struct TMusicFileRecord {
    int32_t FileId = 0;  // the database's key of the file row; the search does not read it
    std::string Path;
    int64_t LastWriteTime = 0;
    int64_t CreationTime = 0;
    uint64_t Size = 0;
    int64_t LastAccessTime = 0;
};

using TMusicFileRecords = std::vector<TMusicFileRecord>;

// True when the record and the item carry the same stamp.
inline bool SameFileStamp(const TMusicFileRecord& record, const TMusicFileItem& item) {
    return record.LastWriteTime == item.LastWriteTime && record.CreationTime == item.CreationTime &&
           record.Size == item.Size;
}

// The tag reader of a media kind. One tagger serves one thread.
class TKivTagger : public TObject {
public:
    TKivTagger() = default;
    ~TKivTagger() override = default;
    TKivTagger(const TKivTagger&) = delete;
    TKivTagger& operator=(const TKivTagger&) = delete;

    // The second operation of the reader, which the search does not call;
    // the photo reader answers false.
    virtual bool Reset() = 0;
    // Fills the tag fields and the checksum of item from the file named by
    // its Path; true when the checksum was computed. Leaves the checksum as it
    // was (zero for a new item) when the file cannot be read.
    virtual bool ReadTags(TMusicFileItem* item) = 0;
};

// The "class" of a tagger: makes a new tagger, owned by the caller.
using TKivTaggerClass = std::function<std::unique_ptr<TKivTagger>()>;
