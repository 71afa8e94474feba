// The photo picture's side of the photo library: the host that holds one
// player and turns its notices into an event, and the receiver of the
// completion reports of tag writes (rotation write-back).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "Platform/Classes/Method.h"
#include "Platform/Imaging/PhotoPlayer.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/FileReadLock.h"
#include "Platform/Text/DateTime.h"

class TKivPhotoTagger2Callback;

using TTaggerProgressEvent =
    std::function<void(TKivPhotoTagger2Callback& sender, int32_t code, const std::string& fileName)>;

// A tagger reports the end of every save it started exactly once, on the thread
// that called Save. A picture sets OnProgress to its own handler; a callback
// without one hands the report to the unit-wide default handler, so a save whose
// picture has gone still reaches the pending-save bookkeeping.
class TKivPhotoTagger2Callback : public Platform::Imaging::IKivPhototagger2Callback {
public:
    TTaggerProgressEvent OnProgress;

    int32_t Progress(int32_t code, const std::string& fileName) override;
};

using TSaveProgressHandler = std::function<void(int32_t code, const std::string& fileName)>;

// The unit-wide default handler; an empty handler drops reports nobody waits for.
// Answers the handler it replaces.
TSaveProgressHandler SetSaveProgressDefault(TSaveProgressHandler handler);

// The one callback without OnProgress that lives as long as the program.
std::shared_ptr<TKivPhotoTagger2Callback> DefaultTaggerCallback();

class TPhotoPlayerHost;

using TPhotoPlayerEvent = std::function<void(TPhotoPlayerHost& sender, int32_t code)>;
using TPhotoPlayerFactory = std::function<std::unique_ptr<Platform::Imaging::IKivPhotoplayer>()>;

// The object inside a host that owns the library's player and forwards every
// player operation to it unchanged, arguments and result alike (the tagger
// query included).
class _TKivPhotoPlayer final : public Platform::Imaging::IKivPhotoplayer {
public:
    explicit _TKivPhotoPlayer(std::unique_ptr<Platform::Imaging::IKivPhotoplayer> player);

    int32_t SetEventSink(Platform::Imaging::IKivPhotoplayerEvents* sink) override;
    int32_t Open(const std::string& path) override;
    int32_t GetFileName(std::string& path) override;
    int32_t SetPosition(float x, float y) override;
    int32_t GetPosition(Platform::Imaging::TPhotoPosition& position) override;
    int32_t SetRotation(int32_t value) override;
    int32_t GetRotation(int32_t& value) override;
    int32_t SetMode(int32_t value) override;
    int32_t SetZoom(float scale) override;
    int32_t GetZoom(float& scale) override;
    int32_t GetFittedSize(const Platform::Gdi::RECT* rect, int32_t& width, int32_t& height,
                          int32_t reserved) override;
    int32_t Render(Platform::Gdi::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t quality, int32_t reserved0, int16_t reserved1, int32_t flag) override;
    int32_t Close() override;
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> GetTagger() override;

private:
    std::unique_ptr<Platform::Imaging::IKivPhotoplayer> m_Player;
};

// Holds one player of the calling thread (whose loop delivers its notices)
// and hands its notices to OnEvent. The owner takes the player with
// GetPlayer and frees the host when done with it; freeing it with a decode
// in flight is safe: the host unsubscribes and closes the player first, so
// no notice reaches it afterwards.
class TPhotoPlayerHost : public Platform::Imaging::IKivPhotoplayerEvents {
public:
    // Creates the player (the library's, or factory's in tests) and registers
    // this host as its sink; raises Exception when the player cannot be made
    // or refuses the sink.
    explicit TPhotoPlayerHost(const TPhotoPlayerFactory& factory = {});
    ~TPhotoPlayerHost() override;
    TPhotoPlayerHost(const TPhotoPlayerHost&) = delete;
    TPhotoPlayerHost& operator=(const TPhotoPlayerHost&) = delete;

    Platform::Imaging::IKivPhotoplayer& GetPlayer() { return *m_Player; }

    // Fires OnEvent (self, code) when it is assigned; always PhotoOk.
    int32_t Notify(int32_t code) override;

    // Cleared by whoever stops listening; an empty one swallows every notice.
    TPhotoPlayerEvent OnEvent;

private:
    std::unique_ptr<_TKivPhotoPlayer> m_Player;
};

// ---- Pending rotation writes (continued in KivPhotoBitmap_Saves.cpp) ----
//
// A turned photo is written back by its tagger asynchronously; until the
// tagger reports, the photo is on the pending-save list and every opener of
// it (a cache entry, the full-quality load) waits, so nobody decodes a photo
// that is being replaced. Every report, success or failure, takes the photo
// off the list at once: a failed write left the photo byte-identical (the
// tagger's copy-and-rename save), so there is nothing to wait for.
// Main thread only, like the reports.

// One pending write. The extra tagger reference keeps the tagger, and with it
// its write in flight, alive after the player or entry that made it is gone.
class TSavedPhotoPlayer {
public:
    std::string FileName;
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> Tagger;  // nullptr: only marked
};

// Whether two photo paths name the same file: the share's and the image
// cache's folder prefixes match in any case (the centre writes either form),
// the rest exactly, as the file system compares it.
bool SamePhotoPath(const std::string& a, const std::string& b);
// Whether path lies in the image cache (transcoded images).
bool IsTranscodedImagePath(const std::string& path);
// The extension of a path's last part with its dot, as written; "" for none.
std::string PhotoFileExt(const std::string& path);

// Index of the first entry of fileName, -1 when none.
int32_t FindPendingSave(const std::string& fileName);
// Appends a tagger-less entry unless fileName is on the list already.
void MarkPendingSave(const std::string& fileName);
// The first entry of fileName takes tagger; appended when there is none.
void SetPendingSaveTagger(const std::string& fileName,
                          std::shared_ptr<Platform::Imaging::IKivPhototagger2> tagger);
// Appends an entry without looking for an existing one (a name may then be
// listed twice; lookups find the first).
void AppendPendingSave(const std::string& fileName,
                       std::shared_ptr<Platform::Imaging::IKivPhototagger2> tagger);
// Removes the first entry of fileName; false when there is none.
bool RemovePendingSave(const std::string& fileName);
size_t PendingSaveCount();
// Whether the entry at index has a write in flight (not only a mark).
bool PendingSaveHasTagger(int32_t index);
// Empties the list (the program's end; tests).
void ClearPendingSaves();

// Writes the player's rotation into its photo through the player's tagger,
// reporting to callback: when the tagger starts a write, the photo goes on the
// list with the tagger. False when nothing was started (no tagger, the
// rotation is the stored one, or the tagger refused).
bool SaveRotationOfPlayer(Platform::Imaging::IKivPhotoplayer& player,
                          const std::shared_ptr<Platform::Imaging::IKivPhototagger2Callback>& callback);
// The same with the unit-wide default callback, for a picture that is going
// away; nothing for nullptr.
void SavePendingPlayer(Platform::Imaging::IKivPhotoplayer* player);

using TFileSavedHook = std::function<void(const std::string& fileName)>;
// The program's file-changed notification, told of every completed write of a
// photo outside the image cache that no picture heard. Answers the hook it replaces.
TFileSavedHook SetFileSavedHook(TFileSavedHook hook);
// What a callback without OnProgress does with a report after the default
// handler: the file-changed hook on success outside the image cache, then the
// photo's pending entry goes, whatever the code.
void SaveProgressDefault(int32_t code, const std::string& fileName);

// ---- Timers, the displayed-file lock and the transcoded-image folders ----

// How long an opener waits for a pending write of its photo: ticks of
// PendingSaveTickMs; then it drops the entry and opens anyway.
inline constexpr int32_t PendingSaveMaxTicks = 24;
inline constexpr uint32_t PendingSaveTickMs = 1000;
inline constexpr uint32_t ReadAheadDelayMs = 500;
// The centre's service looks at the waiting list when this file comes and goes.
inline constexpr const char* TranscodeSignalFile = "E:\\ZQ-Share\\Photo\\DF_WL.KIV";

// A repeating timer of the calling thread's loop, on the suite's clock (a test's
// fake clock drives it). Its message window is made when it first starts.
class TPictureTimer : private Platform::TMessageHandler {
public:
    explicit TPictureTimer(uint32_t intervalMs) : m_Interval(intervalMs) {}
    ~TPictureTimer() override;
    TPictureTimer(const TPictureTimer&) = delete;
    TPictureTimer& operator=(const TPictureTimer&) = delete;

    void Start();
    void Stop();
    bool Enabled() const { return m_Enabled; }
    std::function<void()> OnTimer;

private:
    void HandleMessage(Platform::TMessage& message) override;

    uint32_t m_Interval;
    bool m_Enabled = false;
    Platform::TMessageWindow m_Window;
};

// Locks the source photo of a shown transcoded image against the suite's
// writers (Platform::TFileReadLock). Nothing held for a missing file or one in
// the image cache; a file that cannot be locked is shown unlocked.
Platform::TFileReadLock LockDisplayedFile(const std::string& path);
// The unit's displayed-file lock: the last one taken wins; the next LoadFile or
// UnloadFile of any picture releases it.
void ReleaseDisplayedFile();
bool DisplayedFileLocked();

// The file time (100 ns since 1601, UTC) of a date-time, 0 for one before 1601.
int64_t DateTimeToFileTime(TDateTime value);

class TKivTranscoder;
class TTranscodeDatabase;

// ---- One decoded photo of the picture's cache (KivPhotoBitmap_Cache.cpp) ----

// A player with the photo it holds. An empty FileName marks a free entry. The
// entry owns its host also while the picture shows its player; only the shown
// entry's host reports to the picture, the others to their entries.
class TCachedKivPhoto : public TObject {
public:
    // host: the player to hold (the picture's first one); nullptr makes one
    // with factory when fileName is not empty. Failures of SetMode are ignored.
    TCachedKivPhoto(const std::string& fileName, std::unique_ptr<TPhotoPlayerHost> host,
                    const TPhotoPlayerFactory& factory = {});
    ~TCachedKivPhoto() override;

    // Decodes at once unless a write of the file (or of its source photo) is
    // pending; then waits for it, at most PendingSaveMaxTicks ticks.
    void StartLoad();
    void StartDecode();
    // Makes the entry free; a pending write of its file is carried out first.
    void Reset();
    // 1: cacheFile is a current image of sourceFile; 0: stale (a new one is
    // requested); 2: no image needed and the source exists; -1: otherwise.
    int32_t CheckCacheImage(const std::string& cacheFile, const std::string& sourceFile);
    void PlayerEvent(TPhotoPlayerHost& sender, int32_t code);
    // Free again: no file, not decoded, not waiting, rotation 0.
    void Clean();
    // The entry's host reports to the entry (not to the picture).
    void ListenToSelf();
    bool Waiting() const { return m_WaitTimer.Enabled(); }

    TPhotoPlayerHost& Host() { return *m_PlayerHost; }
    Platform::Imaging::IKivPhotoplayer& Player() { return m_PlayerHost->GetPlayer(); }

    std::string FileName;
    bool Decoded = false;
    // The turn stored with the file when it was opened, later the one to write.
    int32_t Rotation = 0;
    bool IsReadAhead = false;
    TKivTranscoder* Transcoder = nullptr;  // not owned

    std::function<bool(const std::string& fileName, int32_t rotation,
                       const std::shared_ptr<Platform::Imaging::IKivPhototagger2>& tagger)>
        OnSaveCacheImageRotation;
    std::function<bool(Platform::Imaging::IKivPhotoplayer& player)> OnSaveViaPlayer;
    std::function<void(const std::string& path)> OnRequestTranscode;
    std::function<void(const std::string& cacheFile, const std::string& sourceFile, TDateTime time)>
        OnRecordAccess;
    std::function<int32_t(const std::string& fileName, Platform::Imaging::IKivPhotoplayer& player)>
        OnGetRotation;
    std::function<void()> OnDecoded;

private:
    void WaitTick();

    std::unique_ptr<TPhotoPlayerHost> m_PlayerHost;
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> m_SaveTagger;
    TPictureTimer m_WaitTimer{PendingSaveTickMs};
    int32_t m_WaitCount = 0;
};

// ---- The picture (continued in KivPhotoBitmap_Picture.cpp, _Cache.cpp, _Tv.cpp) ----

// The owner's deferred ready notices (IsReadyOrNotify's kind).
enum class TReadyNotice : uint8_t { Ready0, Ready1, Ready2 };

// Whether the photo form's read-ahead settings ask for neighbours decoded ahead.
enum class TReadAhead : uint8_t { Off, On };

// The quarter turn a transcoded image's description records in its last
// character: '0'..'3' a turn; any other character, "N" included, none. The
// description is the centre's outside input, so no character raises.
bool RotationOfDescription(const std::string& description, int32_t& rotation);

// Zoom level (1 to 20) to the player's scale: sqrt(2) to the power N - 1, N
// the level rounded to the nearest integer, halves to even.
float ZoomScaleOfLevel(float level);
// A scale of at least 1 reads back as 2 x log2(scale) + 1, a smaller one as itself.
float ZoomLevelOfScale(float scale);

// Shows one photo: the player draws the decoded photo at the current rotation,
// zoom and pan into the node's own image, with an optional dark overlay. A
// changed rotation is written into the photo when the picture moves on to
// another photo, is unloaded or goes away. In TV presentation with read-ahead
// a cache of players keeps neighbouring photos decoded. Main thread only.
class TKivPhotoBitmap : public TKivBitmap {
public:
    // factory makes the players (the library's when empty; tests give their own).
    // Raises Exception when the player or the tagger cannot be made.
    explicit TKivPhotoBitmap(TKivObjects* objects = nullptr, TPhotoPlayerFactory factory = {});
    ~TKivPhotoBitmap() override;

    // Loads fileName unless it is shown already; then OnAlreadyShown fires.
    void ShowPhoto(const std::string& fileName);
    virtual void LoadFile(const std::string& fileName);
    virtual void LoadFromCache(const std::string& fileName);
    virtual void UnloadFile();
    virtual void RenderImage();
    virtual void RepaintImage() { RenderImage(); }
    virtual void UpdateImage() { RenderImage(); }
    virtual void PhotoReady();
    virtual void RotationApplied();
    virtual void DoPlayerNotice();
    virtual void PlayerEvent(TPhotoPlayerHost& sender, int32_t code);

    std::string GetFileName();
    uint8_t GetRotation();
    void SetRotation(uint8_t value);
    float GetZoomLevel();
    // Levels outside 1..20 change nothing.
    void SetZoomLevel(float level);
    Platform::Imaging::TPhotoPosition GetPosition();
    void SetPosition(const Platform::Imaging::TPhotoPosition& position);
    bool HighQuality() const { return m_HighQuality; }
    void SetHighQuality(bool value);
    uint8_t Darken() const { return m_Darken; }
    // 0: no overlay; otherwise black of alpha 255 - value over the photo.
    void SetDarken(uint8_t value);
    // Whether the shown photo is decoded; when not, the notice of kind fires
    // once it is (Ready1 and Ready2 disarm each other when they fire).
    bool IsReadyOrNotify(TReadyNotice kind);
    void SetSuppressSave(bool value) { m_SuppressSave = value; }
    bool SuppressSave() const { return m_SuppressSave; }
    bool Loading() const { return m_Loading; }
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> GetPlayerTagger();
    Platform::Imaging::IKivPhotoplayer& Player() { return m_PlayerHost->GetPlayer(); }

    // ---- the cache and read-ahead (KivPhotoBitmap_Cache.cpp) ----
    // Decoded photos wanted (the form's NextReadAhead + PrevReadAhead + 1).
    int32_t CacheCapacity = 0;
    // Read-ahead is active in TV presentation when the form's settings ask for it.
    void SetReadAhead(TReadAhead value) { m_ReadAhead = value; }
    bool ReadAheadActive() const;
    // The neighbours the form wants decoded; the first is the shown photo.
    void SetReadAheadList(std::vector<std::string> files) { m_ReadAheadList = std::move(files); }
    int32_t AllocateCacheEntry();
    int32_t FindCacheEntry(const std::string& path);
    int32_t FindCacheEntryExact(const std::string& path);
    int32_t FindFreeCacheEntry();
    bool IsCacheFull() const;
    void ResetCacheEntry(int32_t index);
    void ReleaseCacheEntry(const std::string& fileName);
    void StartReadAhead();
    void ReadAheadNext();
    void BuildReadAheadQueue(const std::vector<std::string>& files);
    void EvictUnwanted();
    bool ReadAheadLoad(const std::string& name);
    size_t CacheEntryCount() const { return m_Entries.size(); }
    TCachedKivPhoto& CacheEntry(size_t index) { return *m_Entries[index]; }
    int32_t CurrentEntryIndex() const { return m_CurrentEntryIndex; }
    const std::vector<std::string>& ReadAheadQueue() const { return m_ReadAheadQueue; }
    bool ReadAheadTimerRunning() const { return m_ReadAheadTimer.Enabled(); }
    TMethod<void()> OnReadAheadStep;

    // ---- rotation write-back (KivPhotoBitmap_Picture.cpp, _Tv.cpp) ----
    // Writes the player's changed rotation back through its tagger, reporting
    // to this picture (SaveProgress). False when no write started.
    bool SaveRotationViaPlayer(Platform::Imaging::IKivPhotoplayer& player);
    // Writes rotation into path's own orientation through a fresh tagger unless
    // it is stored already; the photo goes on the list while it is written.
    bool SaveRotationToFile(const std::string& path, int32_t rotation);
    // Records rotation in a transcoded image's description digit through
    // tagger and saves; an image of a BMP, GIF or PNG source is queued for a
    // new transcode instead. True when a write started.
    bool SaveCacheImageRotation(const std::string& cacheFile, int32_t rotation,
                                const std::shared_ptr<Platform::Imaging::IKivPhototagger2>& tagger);
    void SaveRotationCached(int32_t rotation);
    void SaveRotationTV(int32_t rotation);
    // Puts path on the centre's waiting list and touches the signal file.
    void RequestTranscode(const std::string& path);
    static void TouchSignalFile(const std::string& path);
    // The turn stored with fileName (the description digit of a transcoded
    // image, else the photo's orientation); the player takes a recorded digit.
    int32_t ReadStoredRotation(const std::string& fileName, Platform::Imaging::IKivPhotoplayer& player);
    // A write report: OnFileSaved on success outside the image cache, then the
    // photo leaves the pending-save list, whatever the code.
    void SaveProgress(TKivPhotoTagger2Callback& sender, int32_t code, const std::string& fileName);

    // ---- the full-quality second load (KivPhotoBitmap_Tv.cpp) ----
    void StartFullImageLoad();
    void LoadFullImage();
    void SwapInFullImage();
    bool FullImageReady() const { return m_FullImageReady; }
    // The source photo's load waits for a pending write of it.
    bool FullImageWaiting() const { return m_RetryTimer.Enabled(); }
    bool OwnsPlayer() const { return m_OwnHost != nullptr; }

    TNotifyEvent OnRotated;
    TNotifyEvent OnLoaded;
    TNotifyEvent OnPlayerNotice;
    TNotifyEvent OnLoadFailed;
    TNotifyEvent OnAlreadyShown;  // Sender is nullptr
    TMethod<void(TObject* sender, const std::string& fileName)> OnFileSaved;
    TMethod<void()> OnReady0;
    TMethod<void()> OnReady1;
    TMethod<void()> OnReady2;
    TMethod<void()> OnLoadedNotify;
    // Set by the owner when the user turns the photo; cleared when another photo starts.
    bool UserRotated = false;

protected:
    void DoBoundsChanged(bool moved, bool resized) override;
    void DoMouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoCaptureRelease(TKivBitmap* next) override;

private:
    // The shown player: an entry's, or the swapped-in second player (m_OwnHost).
    void UseHost(TPhotoPlayerHost& host);
    void GiveHooks(TCachedKivPhoto& entry);
    void CleanEntry(TCachedKivPhoto& entry);
    void DropOwnPlayer();
    void SwapPlayers();
    void ReadAheadTick();
    void RetryTick();
    void FullImageEvent(TPhotoPlayerHost& sender, int32_t code);
    TTranscodeDatabase* TranscodeIndex();

    TPhotoPlayerFactory m_Factory;
    TPhotoPlayerHost* m_PlayerHost = nullptr;  // not owned
    std::unique_ptr<TPhotoPlayerHost> m_OwnHost;
    std::unique_ptr<TPhotoPlayerHost> m_FullPlayerHost;
    std::unique_ptr<TKivTranscoder> m_Transcoder;
    std::unique_ptr<Platform::Imaging::IKivPhototagger2> m_Tagger;
    int32_t m_RenderQuality = Platform::Imaging::PhotoQualityBilinear;
    bool m_HighQuality = true;
    bool m_Dragging = false;
    int32_t m_LastMouseX = 0;
    int32_t m_LastMouseY = 0;
    Platform::Imaging::TPhotoPosition m_DragPosition;
    bool m_Loading = false;
    bool m_FullImageReady = false;
    bool m_FullImageWanted = false;
    uint8_t m_Darken = 0;
    bool m_RotatedWhileLoading = false;
    TCachedKivPhoto* m_InitialEntry = nullptr;  // in m_Entries
    std::vector<std::unique_ptr<TCachedKivPhoto>> m_Entries;
    std::vector<std::string> m_ReadAheadQueue;
    std::vector<std::string> m_ReadAheadList;
    TPictureTimer m_ReadAheadTimer{ReadAheadDelayMs};
    TPictureTimer m_RetryTimer{PendingSaveTickMs};
    int32_t m_ReadAheadStep = 0;
    std::string m_ShownFileName;
    std::string m_FullImagePath;
    int32_t m_RetryCount = 0;
    bool m_ReadAheadStopped = false;
    TReadAhead m_ReadAhead = TReadAhead::Off;
    bool m_Unloaded = false;
    bool m_SuppressSave = false;
    int32_t m_CurrentEntryIndex = -1;
    bool m_ReadyArmed[3] = {false, false, false};
    float m_ZoomScale = 1.0f;
    std::unique_ptr<TTranscodeDatabase> m_TranscodeIndex;
    bool m_TranscodeIndexFailed = false;
    std::shared_ptr<TKivPhotoTagger2Callback> m_SaveCallback;
};
