// The decoded-photo cache: entries that each hold a player with its photo,
// the read-ahead that decodes the form's neighbours one after another, the
// waits on pending writes, and the displayed-file lock.
#include <utility>

#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"
#include "Photo/PhotoGUI/Transcode/TranscodeDatabase.h"
#include "Platform/Classes/Exception.h"
#include "Platform/System/DriveTable.h"

using namespace Platform::Imaging;

namespace {

// Unit state shared by all pictures, main thread only.
struct TDisplayedFile {
    Platform::TFileReadLock Lock;
    // The next decode of a current transcoded image locks its source photo.
    bool LockOnDecode = false;
};

TDisplayedFile& DisplayedFile() {
    static TDisplayedFile state;
    return state;
}

bool IsPending(const std::string& fileName) {
    return !fileName.empty() && FindPendingSave(fileName) >= 0;
}

}  // namespace

// ---- the timer ----

TPictureTimer::~TPictureTimer() {
    Stop();
    m_Window.Destroy();
}

void TPictureTimer::Start() {
    if (m_Window.Handle() == 0 && !m_Window.Create(*this))
        return;
    m_Enabled = Platform::SetTimer(m_Window.Handle(), 1, m_Interval);
}

void TPictureTimer::Stop() {
    if (m_Enabled)
        Platform::KillTimer(m_Window.Handle(), 1);
    m_Enabled = false;
}

void TPictureTimer::HandleMessage(Platform::TMessage& message) {
    if (message.Msg == Platform::WM_TIMER && m_Enabled && OnTimer)
        OnTimer();
}

// ---- the displayed-file lock ----

Platform::TFileReadLock LockDisplayedFile(const std::string& path) {
    Platform::TFileReadLock lock;
    std::string native;
    if (path.empty() || IsTranscodedImagePath(path) || !Platform::ToNativePath(path, native))
        return lock;
    lock.Lock(native);
    return lock;
}

void ReleaseDisplayedFile() {
    DisplayedFile().Lock.Release();
    DisplayedFile().LockOnDecode = false;
}

bool DisplayedFileLocked() {
    return DisplayedFile().Lock.Held();
}

// ---- one entry ----

TCachedKivPhoto::TCachedKivPhoto(const std::string& fileName, std::unique_ptr<TPhotoPlayerHost> host,
                                 const TPhotoPlayerFactory& factory)
    : FileName(fileName) {
    m_WaitTimer.OnTimer = [this] { WaitTick(); };
    if (host) {
        m_PlayerHost = std::move(host);
        return;
    }
    m_PlayerHost = std::make_unique<TPhotoPlayerHost>(factory);
    ListenToSelf();
    Player().SetMode(1);
}

TCachedKivPhoto::~TCachedKivPhoto() {
    Decoded = false;
    m_WaitTimer.Stop();
    m_PlayerHost->OnEvent = nullptr;
    m_SaveTagger = Player().GetTagger();
    if (IsTranscodedImagePath(FileName) && IsPending(FileName) && m_SaveTagger && OnSaveCacheImageRotation &&
        OnSaveCacheImageRotation(FileName, Rotation, m_SaveTagger))
        SetPendingSaveTagger(FileName, m_SaveTagger);
    m_SaveTagger = nullptr;
    Player().Close();
}

void TCachedKivPhoto::ListenToSelf() {
    m_PlayerHost->OnEvent = [this](TPhotoPlayerHost& sender, int32_t code) { PlayerEvent(sender, code); };
}

void TCachedKivPhoto::Clean() {
    FileName.clear();
    Decoded = false;
    m_WaitTimer.Stop();
    m_WaitCount = 0;
    Rotation = 0;
    ListenToSelf();
}

void TCachedKivPhoto::StartLoad() {
    if (!IsPending(FileName) && !IsPending(MapDevicePath(FileName))) {
        StartDecode();
        return;
    }
    m_WaitCount = 0;
    m_WaitTimer.Start();
}

void TCachedKivPhoto::WaitTick() {
    ++m_WaitCount;
    if (!IsPending(FileName) && !IsPending(MapDevicePath(FileName))) {
        StartDecode();
    } else if (m_WaitCount >= PendingSaveMaxTicks) {
        // A write that never reports must not hide the photo for good.
        RemovePendingSave(FileName);
        StartDecode();
    }
}

int32_t TCachedKivPhoto::CheckCacheImage(const std::string& cacheFile, const std::string& sourceFile) {
    if (!Transcoder)
        return -1;
    uint32_t width = 0, height = 0;
    if (Transcoder->NeedsTranscode(sourceFile, width, height)) {
        if (!Transcoder->IsCacheImageCurrent(sourceFile, cacheFile, TTranscodeSize{width, height})) {
            if (OnRequestTranscode)
                OnRequestTranscode(sourceFile);
            return 0;
        }
        if (!KivFileExists(cacheFile))
            return -1;
        if (OnRecordAccess)
            OnRecordAccess(cacheFile, sourceFile, Now());
        return 1;
    }
    return KivFileExists(sourceFile) ? 2 : -1;
}

void TCachedKivPhoto::StartDecode() {
    m_WaitCount = 0;
    m_WaitTimer.Stop();
    const std::string mapped = MapDevicePath(FileName);
    std::string opened = FileName;
    if (IsTranscodedImagePath(FileName)) {
        if (CheckCacheImage(FileName, mapped) == 1) {
            if (DisplayedFile().LockOnDecode) {
                DisplayedFile().LockOnDecode = false;
                DisplayedFile().Lock = LockDisplayedFile(mapped);
            }
        } else if (!IsReadAhead) {
            // A stale or missing image: the source photo itself is shown.
            FileName = mapped;
            opened = mapped;
        } else {
            FileName.clear();
            return;
        }
    }
    Player().Open(opened);
    Rotation = OnGetRotation ? OnGetRotation(opened, Player()) : 0;
}

void TCachedKivPhoto::Reset() {
    Decoded = false;
    m_WaitTimer.Stop();
    const int32_t rotation = Rotation;
    const int32_t pending = FindPendingSave(FileName);
    if (!FileName.empty() && pending >= 0) {
        bool started = false;
        if (IsTranscodedImagePath(FileName)) {
            m_SaveTagger = Player().GetTagger();
            if (m_SaveTagger && OnSaveCacheImageRotation &&
                OnSaveCacheImageRotation(FileName, rotation, m_SaveTagger)) {
                SetPendingSaveTagger(FileName, m_SaveTagger);
                started = true;
            }
        } else if (OnSaveViaPlayer) {
            started = OnSaveViaPlayer(Player());
        }
        // A mark whose write never started would keep openers waiting for
        // a report that cannot come.
        if (!started && FindPendingSave(FileName) == pending && !PendingSaveHasTagger(pending))
            RemovePendingSave(FileName);
    } else {
        Player().SetMode(0);
    }
    m_SaveTagger = nullptr;
    Player().Close();
    Player().SetMode(1);
    FileName.clear();
}

void TCachedKivPhoto::PlayerEvent(TPhotoPlayerHost&, int32_t code) {
    if (code != PhotoNoticeDecoded)
        return;
    Decoded = true;
    if (OnDecoded)
        OnDecoded();
}

// ---- the picture's cache ----

bool TKivPhotoBitmap::ReadAheadActive() const {
    return IsTVMode() && m_ReadAhead == TReadAhead::On;
}

void TKivPhotoBitmap::UseHost(TPhotoPlayerHost& host) {
    m_PlayerHost = &host;
    host.OnEvent = [this](TPhotoPlayerHost& sender, int32_t code) { PlayerEvent(sender, code); };
}

void TKivPhotoBitmap::GiveHooks(TCachedKivPhoto& entry) {
    entry.IsReadAhead = false;
    entry.Transcoder = m_Transcoder.get();
    entry.OnSaveCacheImageRotation = [this](const std::string& fileName, int32_t rotation,
                                            const std::shared_ptr<IKivPhototagger2>& tagger) {
        return SaveCacheImageRotation(fileName, rotation, tagger);
    };
    entry.OnSaveViaPlayer = [this](IKivPhotoplayer& player) { return SaveRotationViaPlayer(player); };
    entry.OnGetRotation = [this](const std::string& fileName, IKivPhotoplayer& player) {
        return ReadStoredRotation(fileName, player);
    };
    entry.OnRequestTranscode = [this](const std::string& path) { RequestTranscode(path); };
    entry.OnRecordAccess = [this](const std::string& cacheFile, const std::string& sourceFile,
                                  TDateTime time) {
        if (TTranscodeDatabase* index = TranscodeIndex())
            index->RecordAccess(cacheFile, sourceFile, time);
    };
    entry.OnDecoded = nullptr;
}

TTranscodeDatabase* TKivPhotoBitmap::TranscodeIndex() {
    if (!m_TranscodeIndex && !m_TranscodeIndexFailed) {
        try {
            m_TranscodeIndex = std::make_unique<TTranscodeDatabase>();
        } catch (const Exception& e) {
            // Without the index the centre learns of no access or request;
            // the photos still show.
            m_TranscodeIndexFailed = true;
            DLogMessage(this, std::string("The transcode index cannot be opened: ") + e.what());
        }
    }
    return m_TranscodeIndex.get();
}

void TKivPhotoBitmap::LoadFromCache(const std::string& fileName) {
    if (!ReadAheadActive()) {
        TCachedKivPhoto& entry = *m_Entries.front();
        UseHost(entry.Host());
        entry.IsReadAhead = false;
        entry.Decoded = false;
        entry.FileName = fileName;
        m_CurrentEntryIndex = 0;
        entry.StartLoad();
        return;
    }
    const int32_t found = FindCacheEntry(fileName);
    m_PlayerHost->OnEvent = nullptr;
    int32_t index = -1;
    if (found != -1 && m_Entries[size_t(found)]->Decoded) {
        TCachedKivPhoto& entry = *m_Entries[size_t(found)];
        const std::string mapped = MapDevicePath(fileName);
        const bool stale = IsTranscodedImagePath(fileName) && entry.CheckCacheImage(fileName, mapped) != 1;
        if (!m_ShownFileName.empty() && !stale) {
            // Decoded ahead: no decode, only a render.
            DisplayedFile().LockOnDecode = false;
            m_CurrentEntryIndex = found;
            DisplayedFile().Lock = LockDisplayedFile(mapped);
            UseHost(entry.Host());
            float scale = 1.0f;
            if (Player().GetZoom(scale) != PhotoOk || scale != 1.0f)
                Player().SetZoom(1.0f);
            PhotoReady();
            StartReadAhead();
            return;
        }
        DisplayedFile().LockOnDecode = true;
        ResetCacheEntry(found);
        index = AllocateCacheEntry();
    } else {
        DisplayedFile().LockOnDecode = true;
        if (m_CurrentEntryIndex != -1 && !m_Entries[size_t(m_CurrentEntryIndex)]->Decoded)
            index = m_CurrentEntryIndex;  // a decode in progress is replaced
        else if (found == -1)
            index = AllocateCacheEntry();
        else
            index = found;
    }
    TCachedKivPhoto& entry = *m_Entries[size_t(index)];
    entry.Decoded = false;
    UseHost(entry.Host());
    entry.IsReadAhead = false;
    entry.FileName = fileName;
    m_CurrentEntryIndex = index;
    if (Player().SetMode(0) != PhotoOk || Player().Close() != PhotoOk || Player().SetMode(1) != PhotoOk)
        return;
    entry.StartLoad();
}

int32_t TKivPhotoBitmap::AllocateCacheEntry() {
    int32_t index = FindFreeCacheEntry();
    if (index == -1 && IsCacheFull())
        index = int32_t(m_Entries.size()) - 1;
    if (index != -1) {
        m_Entries[size_t(index)]->Clean();
    } else {
        auto host = std::make_unique<TPhotoPlayerHost>(m_Factory);
        host->OnEvent = [this](TPhotoPlayerHost& sender, int32_t code) { PlayerEvent(sender, code); };
        host->GetPlayer().SetMode(1);
        m_Entries.insert(m_Entries.begin(),
                         std::make_unique<TCachedKivPhoto>(std::string(), std::move(host)));
        // The entry shown so far moved up by one.
        if (m_CurrentEntryIndex != -1)
            ++m_CurrentEntryIndex;
        index = 0;
    }
    GiveHooks(*m_Entries[size_t(index)]);
    return index;
}

int32_t TKivPhotoBitmap::FindCacheEntry(const std::string& path) {
    const std::string mapped = MapDevicePath(path);
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const std::string& name = m_Entries[i]->FileName;
        if (!name.empty() && (SamePhotoPath(name, path) || (!mapped.empty() && SamePhotoPath(name, mapped))))
            return int32_t(i);
    }
    return -1;
}

int32_t TKivPhotoBitmap::FindCacheEntryExact(const std::string& path) {
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i]->FileName.empty() && SamePhotoPath(m_Entries[i]->FileName, path))
            return int32_t(i);
    return -1;
}

int32_t TKivPhotoBitmap::FindFreeCacheEntry() {
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i]->FileName.empty())
            return int32_t(i);
    return -1;
}

bool TKivPhotoBitmap::IsCacheFull() const {
    return int64_t(m_Entries.size()) > int64_t(CacheCapacity) + 5;
}

void TKivPhotoBitmap::ResetCacheEntry(int32_t index) {
    if (index >= 0 && size_t(index) < m_Entries.size())
        m_Entries[size_t(index)]->Reset();
}

void TKivPhotoBitmap::ReleaseCacheEntry(const std::string& fileName) {
    m_SuppressSave = false;
    if (IsTVMode())
        ResetCacheEntry(FindCacheEntryExact(fileName));
}

// ---- read-ahead ----

void TKivPhotoBitmap::StartReadAhead() {
    if (!ReadAheadActive())
        return;
    m_ReadAheadStep = 0;
    m_ReadAheadStopped = false;
    m_ReadAheadTimer.Start();
}

void TKivPhotoBitmap::ReadAheadTick() {
    m_ReadAheadTimer.Stop();
    if (OnReadAheadStep)
        OnReadAheadStep();
    ReadAheadNext();
}

void TKivPhotoBitmap::ReadAheadNext() {
    // Iterative: entries already held are passed over without a decode.
    for (;;) {
        ++m_ReadAheadStep;
        if (m_ReadAheadStep == 1) {
            BuildReadAheadQueue(m_ReadAheadList);
            EvictUnwanted();
        }
        if (m_ReadAheadStopped || int64_t(m_ReadAheadQueue.size()) <= int64_t(m_ReadAheadStep))
            return;
        const std::string name = m_ReadAheadQueue[size_t(m_ReadAheadStep)];
        if (FindCacheEntry(name) == -1) {
            ReadAheadLoad(name);
            return;
        }
    }
}

void TKivPhotoBitmap::BuildReadAheadQueue(const std::vector<std::string>& files) {
    m_ReadAheadQueue.clear();
    for (const std::string& file : files) {
        uint32_t width = 0, height = 0;
        if (IsTranscodableExt(PhotoFileExt(file)) && m_Transcoder->NeedsTranscode(file, width, height))
            m_ReadAheadQueue.push_back(MapDevicePath(file));
    }
}

void TKivPhotoBitmap::EvictUnwanted() {
    for (int32_t i = int32_t(m_Entries.size()) - 1; i >= 0; --i) {
        if (i == m_CurrentEntryIndex)
            continue;
        TCachedKivPhoto& entry = *m_Entries[size_t(i)];
        bool wanted = false;
        for (const std::string& name : m_ReadAheadQueue)
            wanted = wanted || (!entry.FileName.empty() && SamePhotoPath(entry.FileName, name));
        if (!wanted)
            entry.Reset();
    }
}

bool TKivPhotoBitmap::ReadAheadLoad(const std::string& name) {
    const int32_t free = FindFreeCacheEntry();
    TCachedKivPhoto* entry = nullptr;
    if (free != -1) {
        entry = m_Entries[size_t(free)].get();
        entry->Clean();
        entry->FileName = name;
    } else {
        m_Entries.push_back(std::make_unique<TCachedKivPhoto>(name, nullptr, m_Factory));
        entry = m_Entries.back().get();
    }
    GiveHooks(*entry);
    entry->IsReadAhead = true;
    entry->OnDecoded = [this] { ReadAheadNext(); };
    entry->StartLoad();
    return free == -1;
}
