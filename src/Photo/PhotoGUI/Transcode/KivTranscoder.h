#pragma once
// Unit KivTranscoder: the rules for the transcoded images of large photos on
// the music centre (TV presentation). The centre's transcoding service keeps,
// for each large photo under "E:\ZQ-Share\Photo\", a PNG sized for the
// television under "E:\Cache\Timg\" (the photo's path there plus ".PNG").
// KivPhoto never writes these images: it decides which photos should have
// one, checks whether an existing one still belongs to its source, and reads
// the target size from the player's video modes.
//
// The description tag (270) the service writes into each image ties it to
// its source; two forms exist, told apart by length:
//   current, 53 characters: 16 the source's last-write file time (upper-case
//     hexadecimal), 36 the fingerprint text, 1 the rotation text;
//   older, 45 characters: 8 the source's last write as a local DOS date and
//     time (hexadecimal), 36 the fingerprint text, 1 the rotation text.
// "N" fills every field that cannot be computed; such a field never matches a
// description written for a readable source, so the image counts as outdated.
//
// Photos and images are outside input: an unreadable file or a tagger failure
// answers "no transcoding" or "not current", never an error. Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Classes/FileStream.h"
#include "Platform/Classes/Object.h"

class TKivMediaCheckSum;

namespace Platform::Imaging {
class IKivPhototagger2;
class IKivPhotoTranscoder;
}  // namespace Platform::Imaging

// Where the share's photos and their transcoded images lie.
inline constexpr const char* TranscodeSourceFolder = "E:\\ZQ-Share\\Photo\\";
inline constexpr const char* TranscodeCacheFolder = "E:\\Cache\\Timg\\";
inline constexpr const char* TranscodedImageExt = ".PNG";
// Lengths of the two description forms.
inline constexpr size_t CurrentDescriptionLength = 53;
inline constexpr size_t OlderDescriptionLength = 45;
// The description's tag (ImageDescription).
inline constexpr int32_t TranscodeDescriptionTag = 270;

// A photo type and the pixel count above which a photo of it is transcoded.
struct TThreshold {
    const char* Extension;
    uint32_t Pixels;
};

struct TTranscodeSize {
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool operator==(const TTranscodeSize&) const = default;
};

// The threshold of an extension (".jpg", any case); 0 for one outside the table.
uint32_t GetThreshold(const std::string& extension);
// The television picture's size: the largest width and the largest height of
// the player's three video modes (taken separately), or the screen's size when
// the modes are missing or empty. A value of another registry type counts as
// missing (the one reader of the modes, Settings/VideoModes.h, logs it). False
// when no size is known.
bool GetTranscodeTargetSize(uint32_t& width, uint32_t& height);
// ".bmp", ".png", ".jpg", ".jpeg", ".tif", ".tiff", ".gif", any case.
bool IsTranscodableExt(const std::string& extension);
// A photo's transcoded image and back: "E:\ZQ-Share\Photo\" + Rest <->
// "E:\Cache\Timg\" + Rest + ".PNG". Prefixes match in any case; the rest keeps
// its case. "" for a path under neither folder, and for one whose "." and ".."
// parts, once resolved, leave its folder (so a write through the answer never
// lands outside the share's photos or the image cache) or leave no name.
std::string MapDevicePath(const std::string& path);

class TKivTranscoder : public TObject {
public:
    // Creates the photo library's transcoder and tagger (raises Exception when
    // either cannot be made) and the fingerprint object.
    TKivTranscoder();
    ~TKivTranscoder() override;

    // Whether the photo gets a transcoded image, and the image's size.
    bool NeedsTranscode(const std::string& path, uint32_t& width, uint32_t& height);
    // Whether cacheFile, an image of the given size, still belongs to sourceFile.
    bool IsCacheImageCurrent(const std::string& sourceFile, const std::string& cacheFile,
                             TTranscodeSize size);

    // The photo's size through the tagger; false when it cannot be read.
    bool GetImageSize(const std::string& path, uint32_t& width, uint32_t& height);
    // Fits image into box, the box turned to the image's orientation, keeping
    // the image's proportions; false when a side is 0 or the image is smaller
    // than the box (no image is enlarged).
    static bool FitSize(TTranscodeSize image, TTranscodeSize box, TTranscodeSize& result);
    // 16 hexadecimal digits of the last-write file time; 16 "N" for a missing
    // file or a folder.
    std::string GetFileStamp(const std::string& path);
    // 8 hexadecimal digits of the last write as a local DOS date and time (by
    // the zone rule of that date); 16 "N" when there is none. cacheFile is not
    // needed to find the local time here.
    std::string GetLegacyFileStamp(const std::string& source, const std::string& cacheFile);
    // The fingerprint text: one character per byte of the whole file's
    // fingerprint (kind 1), the byte's hexadecimal form's first digit; 36 "N"
    // when the file cannot be read or has no fingerprint.
    std::string GetFileFingerprint(const std::string& path);
    // The photo's quarter turns in decimal; "N" when the tagger cannot read them.
    std::string GetOrientationString(const std::string& path);
    // How old both files' times must be before an answer of IsCacheImageCurrent
    // is kept (3 s; tests use 0 with files replaced by rename).
    void SetSettledSeconds(int64_t seconds) { m_SettledSeconds = seconds; }
    // The image's size and description; false when either cannot be read.
    bool ReadCacheImageTag(const std::string& cacheFile, TTranscodeSize& size, std::string& description);

private:
    std::unique_ptr<Platform::Imaging::IKivPhotoTranscoder> m_Transcoder;  // created, never called
    std::unique_ptr<Platform::Imaging::IKivPhototagger2> m_Tagger;
    std::unique_ptr<TKivMediaCheckSum> m_Checksum;

    // The answers of IsCacheImageCurrent for files that have not changed since:
    // stepping onto a photo read ahead asks again what the read-ahead asked a
    // moment before, and reading the image's tag means reading the whole image.
    struct TCurrentCheck {
        std::string Source;
        std::string Cache;
        TTranscodeSize Size;
        TNativeFileInfo SourceInfo;
        TNativeFileInfo CacheInfo;
        bool Current = false;
    };
    static constexpr size_t CurrentCheckCount = 16;
    int64_t m_SettledSeconds = 3;
    std::mutex m_CurrentChecksLock;
    std::deque<TCurrentCheck> m_CurrentChecks;
    bool CheckCacheImageTag(const std::string& sourceFile, const std::string& cacheFile, TTranscodeSize size);
};
