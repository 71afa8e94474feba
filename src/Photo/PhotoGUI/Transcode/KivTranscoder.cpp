#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <string_view>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivMediaCheckSum.h"
#include "Photo/PhotoGUI/Settings/VideoModes.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FileTimes.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

using namespace Platform::Imaging;

namespace {

constexpr std::array<TThreshold, 7> Thresholds = {{
    {".tif", 840000},
    {".tiff", 840000},
    {".jpg", 1049088},
    {".jpeg", 1049088},
    {".png", 1049088},
    {".bmp", 1572864},
    {".gif", 1572864},
}};

constexpr std::array<const char*, 7> TranscodableExts = {".bmp", ".png",  ".jpg", ".jpeg",
                                                         ".tif", ".tiff", ".gif"};

constexpr size_t FileStampLength = 16;
constexpr size_t LegacyStampLength = 8;
constexpr size_t FingerprintLength = 36;

constexpr char HexDigits[] = "0123456789ABCDEF";

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The extension of a path's last part, with its dot, lower-case ASCII.
std::string LowerExt(std::string_view path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos)
        return std::string();
    const size_t part = path.find_last_of("\\/:");
    if (part != std::string_view::npos && part > dot)
        return std::string();
    return LowerCase(path.substr(dot));
}

// Sources whose image is tied to them by the fingerprint rather than the
// rotation: the formats without an orientation tag.
bool IsFingerprintedExt(const std::string& lowerExt) {
    return lowerExt == ".bmp" || lowerExt == ".gif" || lowerExt == ".png";
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool IsDotPart(std::string_view part) {
    return part == "." || part == "..";
}

std::vector<std::string_view> SplitParts(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The path with its "." and ".." parts resolved; unchanged (separators and
// all) when it has none. False when ".." climbs above the first part (the
// drive).
bool ResolveDotParts(const std::string& path, std::string& resolved) {
    const std::vector<std::string_view> parts = SplitParts(path);
    if (std::none_of(parts.begin(), parts.end(), IsDotPart)) {
        resolved = path;
        return true;
    }
    std::vector<std::string_view> kept;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part == "..") {
            if (kept.size() <= 1)
                return false;
            kept.pop_back();
        } else if (part == "." || (part.empty() && i > 0)) {
            continue;
        } else {
            kept.push_back(part);
        }
    }
    resolved.clear();
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            resolved += '\\';
        resolved += kept[i];
    }
    return true;
}

// A mapped path names one file: no "." or ".." part and a name at its end.
bool NamesOneFile(std::string_view path) {
    const std::vector<std::string_view> parts = SplitParts(path);
    return std::none_of(parts.begin(), parts.end(), IsDotPart) && !parts.back().empty();
}

std::string Hex(uint64_t value, int digits) {
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = HexDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

// The tagger's file is closed however the reading ends.
class TTaggerSession {
public:
    explicit TTaggerSession(IKivPhototagger2& tagger) : m_Tagger(tagger) {}
    ~TTaggerSession() { m_Tagger.Close(); }
    TTaggerSession(const TTaggerSession&) = delete;
    TTaggerSession& operator=(const TTaggerSession&) = delete;

private:
    IKivPhototagger2& m_Tagger;
};

bool ReadSize(IKivPhototagger2& tagger, TTranscodeSize& size) {
    int32_t width = 0;
    int32_t height = 0;
    if (tagger.GetImageSize(width, height) != PhotoOk || width < 0 || height < 0)
        return false;
    size = {uint32_t(width), uint32_t(height)};
    return true;
}

}  // namespace

uint32_t GetThreshold(const std::string& extension) {
    for (const TThreshold& threshold : Thresholds) {
        if (SameText(extension, threshold.Extension))
            return threshold.Pixels;
    }
    return 0;
}

bool GetTranscodeTargetSize(uint32_t& width, uint32_t& height) {
    width = 0;
    height = 0;
    TVideoModes modes;
    if (ReadVideoModes(modes)) {
        for (const TVideoModeRecord& mode : modes) {
            width = std::max(width, uint32_t(std::max(mode.Width, int32_t(0))));
            height = std::max(height, uint32_t(std::max(mode.Height, int32_t(0))));
        }
        return true;
    }
    const Platform::Windowing::RECT screen = Platform::Windowing::Backend().GetScreenRect();
    width = uint32_t(std::max(screen.right - screen.left, int32_t(0)));
    height = uint32_t(std::max(screen.bottom - screen.top, int32_t(0)));
    return width > 0 && height > 0;
}

bool IsTranscodableExt(const std::string& extension) {
    return std::any_of(TranscodableExts.begin(), TranscodableExts.end(),
                       [&](const char* ext) { return SameText(extension, ext); });
}

std::string MapDevicePath(const std::string& path) {
    std::string resolved;
    if (!ResolveDotParts(path, resolved))
        return std::string();
    const std::string_view cacheFolder = TranscodeCacheFolder;
    const std::string_view sourceFolder = TranscodeSourceFolder;
    const std::string_view imageExt = TranscodedImageExt;
    std::string mapped;
    if (StartsWithText(resolved, cacheFolder)) {
        const std::string_view rest = std::string_view(resolved).substr(cacheFolder.size());
        if (rest.size() <= imageExt.size())
            return std::string();
        mapped = std::string(sourceFolder) + std::string(rest.substr(0, rest.size() - imageExt.size()));
    } else if (StartsWithText(resolved, sourceFolder)) {
        const std::string_view rest = std::string_view(resolved).substr(sourceFolder.size());
        if (rest.empty())
            return std::string();
        mapped = std::string(cacheFolder) + std::string(rest) + std::string(imageExt);
    } else {
        return std::string();
    }
    // Cutting the image's extension can leave a "." or ".." part ("a\...PNG").
    return NamesOneFile(mapped) ? mapped : std::string();
}

// ---- TKivTranscoder ----

TKivTranscoder::TKivTranscoder()
    : m_Transcoder(CreateKivPhotoTranscoder()),
      m_Tagger(CreateKivPhototagger()),
      m_Checksum(std::make_unique<TKivMediaCheckSum>()) {}

TKivTranscoder::~TKivTranscoder() = default;

bool TKivTranscoder::NeedsTranscode(const std::string& path, uint32_t& width, uint32_t& height) {
    width = 0;
    height = 0;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    TTranscodeSize photo;
    if (path.empty() || !GetTranscodeTargetSize(targetWidth, targetHeight) ||
        !GetImageSize(path, photo.Width, photo.Height))
        return false;
    // 64-bit products: a photo of 65536 x 65536 must not wrap to a small count.
    const uint64_t pixels = uint64_t(photo.Width) * photo.Height;
    if (pixels == 0)
        return false;
    const std::string ext = LowerExt(path);
    const uint32_t threshold = GetThreshold(ext);
    if (threshold == 0 || threshold >= pixels)
        return false;
    const uint64_t screen = uint64_t(targetWidth) * targetHeight;
    if (screen == 0)
        return false;
    if (ext == ".png" && screen >= pixels)
        return false;
    TTranscodeSize target = photo;
    if (screen < pixels) {
        TTranscodeSize fitted;
        if (FitSize(photo, {targetWidth, targetHeight}, fitted))
            target = fitted;
    }
    width = target.Width;
    height = target.Height;
    // A BMP or GIF is worth its image only when that is clearly smaller.
    if (ext == ".bmp" || ext == ".gif")
        return double(uint64_t(width) * height) < 0.9 * double(pixels);
    return true;
}

namespace {

// The same file, unchanged: a rewrite in place moves the change time, a
// replacement by rename brings another inode.
bool SameFileState(const TNativeFileInfo& a, const TNativeFileInfo& b) {
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
           a.ModifySeconds == b.ModifySeconds && a.ModifyNanoseconds == b.ModifyNanoseconds &&
           a.ChangeSeconds == b.ChangeSeconds && a.ChangeNanoseconds == b.ChangeNanoseconds;
}

// A change within one tick of a coarse file-system clock (2 s on some shares)
// leaves every time as it was; once both times lie further back than that, a
// change can no longer hide behind them.
bool IsSettled(const TNativeFileInfo& info, int64_t settledSeconds) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return info.ModifySeconds + settledSeconds < now && info.ChangeSeconds + settledSeconds < now;
}

bool ReadFileState(const std::string& path, TNativeFileInfo& info) {
    std::string native;
    return Platform::ToNativePath(path, native) && GetNativeFileInfo(native, info) && !info.Directory;
}

}  // namespace

bool TKivTranscoder::IsCacheImageCurrent(const std::string& sourceFile, const std::string& cacheFile,
                                         TTranscodeSize size) {
    TNativeFileInfo sourceInfo, cacheInfo;
    const bool known = ReadFileState(sourceFile, sourceInfo) && ReadFileState(cacheFile, cacheInfo);
    if (known) {
        std::lock_guard<std::mutex> guard(m_CurrentChecksLock);
        for (const TCurrentCheck& check : m_CurrentChecks)
            if (check.Source == sourceFile && check.Cache == cacheFile && check.Size == size &&
                SameFileState(check.SourceInfo, sourceInfo) && SameFileState(check.CacheInfo, cacheInfo))
                return check.Current;
    }
    const bool current = CheckCacheImageTag(sourceFile, cacheFile, size);
    // Kept only when neither file changed while they were read.
    TNativeFileInfo sourceAfter, cacheAfter;
    if (known && IsSettled(sourceInfo, m_SettledSeconds) && IsSettled(cacheInfo, m_SettledSeconds) &&
        ReadFileState(sourceFile, sourceAfter) && ReadFileState(cacheFile, cacheAfter) &&
        SameFileState(sourceInfo, sourceAfter) && SameFileState(cacheInfo, cacheAfter)) {
        std::lock_guard<std::mutex> guard(m_CurrentChecksLock);
        if (m_CurrentChecks.size() == CurrentCheckCount)
            m_CurrentChecks.pop_front();
        m_CurrentChecks.push_back({sourceFile, cacheFile, size, sourceInfo, cacheInfo, current});
    }
    return current;
}

bool TKivTranscoder::CheckCacheImageTag(const std::string& sourceFile, const std::string& cacheFile,
                                        TTranscodeSize size) {
    TTranscodeSize imageSize;
    std::string description;
    if (!ReadCacheImageTag(cacheFile, imageSize, description) || imageSize != size)
        return false;
    std::string_view rest;
    const std::string_view text = description;
    if (text.size() == CurrentDescriptionLength) {
        if (!SameText(text.substr(0, FileStampLength), GetFileStamp(sourceFile)))
            return false;
        rest = text.substr(FileStampLength);
    } else if (text.size() == OlderDescriptionLength) {
        if (!SameText(text.substr(0, LegacyStampLength), GetLegacyFileStamp(sourceFile, cacheFile)))
            return false;
        rest = text.substr(LegacyStampLength);
    } else {
        return false;
    }
    if (IsFingerprintedExt(LowerExt(sourceFile)))
        return SameText(rest.substr(0, FingerprintLength), GetFileFingerprint(sourceFile));
    return SameText(rest.substr(FingerprintLength), GetOrientationString(sourceFile));
}

bool TKivTranscoder::GetImageSize(const std::string& path, uint32_t& width, uint32_t& height) {
    if (path.empty() || !m_Tagger)
        return false;
    try {
        TTaggerSession session(*m_Tagger);
        TTranscodeSize size;
        if (m_Tagger->Open(path) != PhotoOk || !ReadSize(*m_Tagger, size))
            return false;
        width = size.Width;
        height = size.Height;
        return true;
    } catch (const std::exception& e) {
        DWriteLn(this, "GetImageSize: %s", {std::string(e.what())});
        return false;
    }
}

bool TKivTranscoder::FitSize(TTranscodeSize image, TTranscodeSize box, TTranscodeSize& result) {
    // A box without width has no proportions to fit into either.
    if (image.Width == 0 || image.Height == 0 || box.Width == 0 || box.Height == 0)
        return false;
    const double imageRatio = double(image.Width) / image.Height;
    double boxRatio = double(box.Width) / box.Height;
    if ((imageRatio > 1.0 && boxRatio < 1.0) || (imageRatio < 1.0 && boxRatio > 1.0)) {
        std::swap(box.Width, box.Height);
        boxRatio = double(box.Width) / box.Height;
    }
    if (imageRatio <= boxRatio) {
        if (box.Height > image.Height)
            return false;
        result = {uint32_t(uint64_t(image.Width) * box.Height / image.Height), box.Height};
    } else {
        if (box.Width > image.Width)
            return false;
        result = {box.Width, uint32_t(uint64_t(image.Height) * box.Width / image.Width)};
    }
    return true;
}

std::string TKivTranscoder::GetFileStamp(const std::string& path) {
    std::string native;
    int64_t fileTime = 0;
    if (!Platform::ToNativePath(path, native) || !Platform::NativeFileWriteTime(native, fileTime))
        return std::string(FileStampLength, 'N');
    return Hex(uint64_t(fileTime), int(FileStampLength));
}

std::string TKivTranscoder::GetLegacyFileStamp(const std::string& source, const std::string& /*cacheFile*/) {
    std::string native;
    uint32_t stamp = 0;
    if (!Platform::ToNativePath(source, native) || !Platform::NativeFileDosDateTime(native, stamp))
        return std::string(FileStampLength, 'N');
    return Hex(stamp, int(LegacyStampLength));
}

std::string TKivTranscoder::GetFileFingerprint(const std::string& path) {
    const std::string none(FingerprintLength, 'N');
    // A plain read: nothing here can keep writers out while it reads, and a
    // file changed meanwhile only gives a fingerprint that matches nothing,
    // which asks for a new image.
    TImageFile file;
    std::string error;
    if (!m_Checksum || !file.Open(path, error))
        return none;
    TKivMediaDigest digest{};
    m_Checksum->Calculate(file, -1, digest, 1);
    if (TKivMediaCheckSum::IsEmpty(digest))
        return none;
    std::string text;
    text.reserve(FingerprintLength);
    for (uint8_t byte : digest) text += HexDigits[byte < 16 ? byte : byte >> 4];
    return text;
}

std::string TKivTranscoder::GetOrientationString(const std::string& path) {
    if (!m_Tagger)
        return "N";
    try {
        TTaggerSession session(*m_Tagger);
        int32_t turns = 0;
        if (m_Tagger->Open(path) != PhotoOk || m_Tagger->GetOrientation(turns) != PhotoOk)
            return "N";
        return std::to_string(turns);
    } catch (const std::exception& e) {
        DWriteLn(this, "GetOrientationString: %s", {std::string(e.what())});
        return "N";
    }
}

bool TKivTranscoder::ReadCacheImageTag(const std::string& cacheFile, TTranscodeSize& size,
                                       std::string& description) {
    if (!m_Tagger)
        return false;
    try {
        TTaggerSession session(*m_Tagger);
        return m_Tagger->Open(cacheFile) == PhotoOk && ReadSize(*m_Tagger, size) &&
               m_Tagger->GetStringTag(TranscodeDescriptionTag, description) == PhotoOk;
    } catch (const std::exception& e) {
        DWriteLn(this, "ReadCacheImageTag: %s", {std::string(e.what())});
        return false;
    }
}
