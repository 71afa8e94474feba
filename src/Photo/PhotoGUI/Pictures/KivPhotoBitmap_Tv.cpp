// The music centre's side of the picture: rotation writes of transcoded images
// and their source photos, the centre's transcode requests, the stored turn of
// a file, and the full-quality load of a transcoded image's source photo.
#include <utility>

#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"
#include "Photo/PhotoGUI/Transcode/TranscodeDatabase.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"

using namespace Platform::Imaging;

namespace {

// Sources without an orientation tag: their image is made anew instead of
// having its digit changed.
bool IsFingerprintedSource(const std::string& cacheFile) {
    const std::string ext = LowerCase(PhotoFileExt(MapDevicePath(cacheFile)));
    return ext == ".bmp" || ext == ".gif" || ext == ".png";
}

}  // namespace

int64_t DateTimeToFileTime(TDateTime value) {
    const int64_t fileTime = DateTimeToFileTimeValue(value);
    return fileTime < 0 ? 0 : fileTime;
}

// ---- writes ----

bool TKivPhotoBitmap::SaveRotationToFile(const std::string& path, int32_t rotation) {
    if (!KivFileExists(path))
        return false;
    std::shared_ptr<IKivPhototagger2> tagger;
    try {
        tagger = CreateKivPhototagger();
    } catch (const Exception&) {
        return false;  // no tagger, no write
    }
    tagger->SetCallback(m_SaveCallback);
    bool started = false;
    int32_t stored = 0;
    if (tagger->Open(path) == PhotoOk && tagger->GetOrientation(stored) == PhotoOk && stored != rotation &&
        tagger->SetOrientation(rotation) == PhotoOk && tagger->Save() == PhotoOk) {
        AppendPendingSave(path, tagger);
        started = true;
    }
    tagger->Close();
    return started;
}

bool TKivPhotoBitmap::SaveCacheImageRotation(const std::string& cacheFile, int32_t rotation,
                                             const std::shared_ptr<IKivPhototagger2>& tagger) {
    if (!IsTranscodedImagePath(cacheFile) || !tagger)
        return false;
    tagger->SetCallback(m_SaveCallback);
    if (KivFileExists(cacheFile)) {
        if (IsFingerprintedSource(cacheFile)) {
            RequestTranscode(cacheFile);
        } else {
            std::string description;
            if (tagger->GetStringTag(TranscodeDescriptionTag, description) == PhotoOk &&
                !description.empty()) {
                int32_t recorded = 0;
                const bool changed =
                    RotationOfDescription(description, recorded) ? recorded != rotation : rotation != 0;
                if (changed && rotation >= 0 && rotation <= 3) {
                    description.back() = char('0' + rotation);
                    tagger->SetStringTag(TranscodeDescriptionTag, description);
                }
            }
        }
    }
    return tagger->Save() == PhotoOk;
}

void TKivPhotoBitmap::SaveRotationCached(int32_t rotation) {
    const bool suppressed = m_SuppressSave;
    m_SuppressSave = false;
    if (suppressed)
        return;
    int32_t index = FindCacheEntryExact(m_ShownFileName);
    if (index != -1) {
        TCachedKivPhoto& entry = CacheEntry(size_t(index));
        if (!entry.Decoded || rotation == entry.Rotation)
            return;
        entry.Rotation = rotation;
        if (IsTranscodedImagePath(m_ShownFileName)) {
            // A fingerprinted source's image is made anew: no digit to write.
            if (!IsFingerprintedSource(m_ShownFileName))
                MarkPendingSave(m_ShownFileName);
            ResetCacheEntry(index);  // writes the digit of a marked image
            SaveRotationToFile(MapDevicePath(m_ShownFileName), rotation);
        } else {
            MarkPendingSave(m_ShownFileName);
            ResetCacheEntry(index);  // writes through the entry's player
        }
        return;
    }
    const std::string mapped = MapDevicePath(m_ShownFileName);
    index = mapped.empty() ? -1 : FindCacheEntryExact(mapped);
    if (index == -1)
        return;
    TCachedKivPhoto& entry = CacheEntry(size_t(index));
    if (!entry.Decoded || rotation == entry.Rotation)
        return;
    entry.Rotation = rotation;
    MarkPendingSave(mapped);
    ResetCacheEntry(index);
    SaveRotationViaPlayer(Player());
    Player().Close();
}

void TKivPhotoBitmap::SaveRotationTV(int32_t rotation) {
    TCachedKivPhoto& first = CacheEntry(0);
    if (IsTranscodedImagePath(m_ShownFileName)) {
        std::shared_ptr<IKivPhototagger2> tagger = first.Player().GetTagger();
        if (tagger && SaveCacheImageRotation(m_ShownFileName, rotation, tagger))
            SetPendingSaveTagger(first.FileName, std::move(tagger));
        first.Player().Close();
        SaveRotationToFile(MapDevicePath(m_ShownFileName), rotation);
    } else {
        SaveRotationViaPlayer(Player());
        Player().Close();
        first.Player().Close();
    }
}

void TKivPhotoBitmap::RequestTranscode(const std::string& path) {
    if (TTranscodeDatabase* index = TranscodeIndex())
        index->AddToWaitingList(path);
    TouchSignalFile(TranscodeSignalFile);
}

void TKivPhotoBitmap::TouchSignalFile(const std::string& path) {
    std::string native;
    if (!Platform::ToNativePath(path, native))
        return;
    if (!Platform::IsNativeFile(native)) {
        Platform::TSafeFile file;
        // Never over a file that appeared meanwhile; nothing to keep, so no flush.
        if (file.Create(native))
            file.Commit(true, false);
    }
    Platform::DeleteNativeFile(native);
}

int32_t TKivPhotoBitmap::ReadStoredRotation(const std::string& fileName, IKivPhotoplayer& player) {
    int32_t rotation = 0;
    if (IsTVMode() && IsTranscodedImagePath(fileName)) {
        std::string description;
        if (m_Tagger->Open(fileName) == PhotoOk &&
            m_Tagger->GetStringTag(TranscodeDescriptionTag, description) == PhotoOk &&
            RotationOfDescription(description, rotation))
            player.SetRotation(rotation);
    } else if (m_Tagger->Open(fileName) != PhotoOk || m_Tagger->GetOrientation(rotation) != PhotoOk ||
               rotation < 0 || rotation > 3) {
        rotation = 0;
    }
    m_Tagger->Close();
    return rotation;
}

// ---- the full-quality second load ----

void TKivPhotoBitmap::StartFullImageLoad() {
    const std::string shown = GetFileName();
    if (Trim(shown).empty() || !m_FullImageWanted || !IsTranscodedImagePath(shown))
        return;
    m_FullImagePath = MapDevicePath(shown);
    if (!m_FullPlayerHost)
        m_FullPlayerHost = std::make_unique<TPhotoPlayerHost>(m_Factory);
    m_FullPlayerHost->OnEvent = [this](TPhotoPlayerHost& sender, int32_t code) {
        FullImageEvent(sender, code);
    };
    if (m_FullPlayerHost->GetPlayer().SetMode(1) != PhotoOk)
        throw Exception("The photo player refused its mode");
    m_FullPlayerHost->GetPlayer().Close();
    LoadFullImage();
    m_FullImageWanted = false;
}

void TKivPhotoBitmap::LoadFullImage() {
    if (FindPendingSave(m_FullImagePath) < 0) {
        m_FullPlayerHost->GetPlayer().Open(m_FullImagePath);
        return;
    }
    m_RetryCount = 0;
    m_RetryTimer.Start();
}

void TKivPhotoBitmap::RetryTick() {
    ++m_RetryCount;
    const bool pending = FindPendingSave(m_FullImagePath) >= 0;
    if (pending && m_RetryCount < PendingSaveMaxTicks)
        return;
    if (pending)
        RemovePendingSave(m_FullImagePath);
    m_RetryCount = 0;
    m_RetryTimer.Stop();
    if (m_FullPlayerHost)
        m_FullPlayerHost->GetPlayer().Open(m_FullImagePath);
}

void TKivPhotoBitmap::FullImageEvent(TPhotoPlayerHost&, int32_t code) {
    if (code != PhotoNoticeDecoded || m_FullImageWanted)
        return;
    m_FullImageReady = true;
    SwapInFullImage();
}

void TKivPhotoBitmap::SwapPlayers() {
    if (!m_FullImageReady || !m_FullPlayerHost)
        return;
    const int32_t rotation = GetRotation();
    const TPhotoPosition position = GetPosition();
    m_FullImageReady = false;
    // Only the shown player reports to the picture.
    m_PlayerHost->OnEvent = nullptr;
    DropOwnPlayer();
    m_OwnHost = std::move(m_FullPlayerHost);
    UseHost(*m_OwnHost);
    Player().SetRotation(rotation);
    Player().SetPosition(position.X, position.Y);
}

void TKivPhotoBitmap::SwapInFullImage() {
    SwapPlayers();
    Player().SetZoom(m_ZoomScale);
}

void TKivPhotoBitmap::DropOwnPlayer() {
    if (!m_OwnHost)
        return;
    m_OwnHost->OnEvent = nullptr;
    if (m_PlayerHost == m_OwnHost.get()) {
        TCachedKivPhoto& entry = m_CurrentEntryIndex >= 0 && size_t(m_CurrentEntryIndex) < CacheEntryCount()
                                     ? CacheEntry(size_t(m_CurrentEntryIndex))
                                     : *m_InitialEntry;
        m_PlayerHost = &entry.Host();
    }
    m_OwnHost.reset();
}
