#pragma once
// The collection model: the object through which a browser form reads and
// edits the media library. It is a model, not a player: almost every
// operation makes sure the media database is open and forwards to it.
//
// TAbstractPlayerClass is the contract the browser calls through: its events
// and every virtual operation in slot order. A slot the base does not fill
// raises EAbstractError until a descendant fills it. TPlayerClass is the model
// over one media database: opening or rebuilding it, whether the music
// centre's share is reachable, the favourites exchanged with the centre on its
// channel, the limits of the colour lists and every favourite edit.
//
// Construction is two steps (design: overridable operations run only after
// the constructor): build with TPlayerClass::Create<T>(...), which runs the
// constructor and then AfterConstruction. A concrete class hands its database
// to SetDatabase inside its constructor, so that AfterConstruction's import of
// the centre's favourites reaches it. Free the model with TObject::Free.
//
// Ownership: the database is not owned (the browser form frees it after the
// model); the channel, the pinger, the centre's pending favourites, the change
// log and the timer are.
//
// Timer: the delayed restart of the channel runs on Timer(); the class that
// owns a message window attaches it (Timer().SetHandle and WndProc), as the
// model with file operations does.
//
// Thread: the main thread for everything, the channel's, pinger's and timer's
// events included (they are delivered through the main loop). No locks.
//
// Continuation files: PlayerClass_Slots.cpp (the forwarding slots and the
// entry predicates), PlayerClass_Favorites.cpp (favourite-list editing).
// Rules and names: docs/collection-model.md.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "KivMediaCommunication/KivLinkMediaPinger.h"
#include "KivMediaCommunication/KivTimer.h"
#include "MediaLibrary/DatabaseClass.h"
#include "MediaLibrary/DbId.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Strings.h"

class TDatabaseWithFavorites;
class TMusicFavoriteDetailsEdit;
struct TFavoriteDetailItem;

// OnColorEntryRemoved(Sender, List, ColorIndex): List holds the favourite
// items still to be examined; the handler may delete items from it.
using TColorEntryRemovedEvent = TMethod<void(TObject* Sender, TDbIdList& List, int32_t ColorIndex)>;
// Called after the drive change was handled: (Sender, Available).
using TMediaDriveChangedEvent = TMethod<void(TObject* Sender, bool Available)>;
// OnMediaDriveChanging(Sender, Available, var AfterChange, var ReloadLocations).
using TMediaDriveChangingEvent = TMethod<void(TObject* Sender, bool Available,
                                              TMediaDriveChangedEvent& AfterChange, bool& ReloadLocations)>;
// OnColorListsChanged(Data): the model passes nullptr.
using TColorListsChangedEvent = TMethod<void(void* Data)>;
// The channel class CreateSacOfClass instantiates.
using TKivLinkMediaSacClass = std::function<std::unique_ptr<TKivLinkMediaSac>()>;

// The colour lists' limit where no setting gives one, and its switch.
constexpr int32_t DefaultColorLimit = 9;
constexpr int32_t DefaultColorLimitEnabled = 1;
// The channel restarts this long after it last reported its job stopped.
constexpr int64_t SacRestartDelayMs = 5000;
// The registry key of the colour-list limits (types 0 and 2).
constexpr const char* ColorLimitsKey = "\\Software\\Arvelon\\KivPlayer\\Q.Tunes";
// The file of the last shown item of each colour list, in the data folder.
constexpr const char* LastPlayedColorItemFileName = "LastPlayedColoredFavItem.kiv";

class TAbstractPlayerClass : public TComponent {
public:
    // Created without an owner component, whatever owner is passed.
    explicit TAbstractPlayerClass(TComponent* owner);
    ~TAbstractPlayerClass() override;

    // Builds a model of class T and runs its second construction step.
    template <class T, class... TArgs>
    static T* Create(TArgs&&... args) {
        auto model = std::make_unique<T>(std::forward<TArgs>(args)...);
        model->AfterConstruction();
        return model.release();
    }
    virtual void AfterConstruction() {}

    using TComponent::GetName;

    // ---- virtual operations, in slot order ----
    // (Create and CreateComponent, the two constructor slots, are the
    // constructors; a slot without a name in the contract is UnnamedSlot<n>,
    // n being its place.)

    virtual void LoadLastPlayed() { AbstractError(); }
    virtual void GetCurrentEntry(TDbId&) { AbstractError(); }
    virtual int32_t UnnamedSlot14() { AbstractError(); }
    virtual void SaveLastPlayed() { AbstractError(); }
    virtual void UnnamedSlot16() { AbstractError(); }
    virtual bool OpenDatabase() { AbstractError(); }
    virtual void CloseDatabase() { AbstractError(); }
    virtual void GetLastPlayedColorItem(uint8_t, TDbId&) { AbstractError(); }
    virtual int32_t UnnamedSlot21() { AbstractError(); }
    virtual void UnnamedSlot22() { AbstractError(); }
    virtual void SetLastPlayedColorItem(uint8_t, const TDbId&) { AbstractError(); }
    virtual bool GetChildren(const TDbId&, TDbIdList&) { AbstractError(); }
    virtual void UnnamedSlot25() { AbstractError(); }
    virtual bool FindFavoriteEntriesOf(const TDbId&, int32_t, TDbIdList&) { AbstractError(); }
    virtual bool ResolveFileId(const TDbId&, int32_t&) { AbstractError(); }
    virtual bool ResolveFileIdOf(int32_t, int32_t, int32_t&) { AbstractError(); }
    virtual void GetName(const TDbId&, std::string&) { AbstractError(); }
    virtual bool UnnamedSlot30(const TDbId&, int32_t) { AbstractError(); }
    virtual bool UnnamedSlot31(const TDbId&, int32_t, int32_t) { AbstractError(); }
    virtual bool UnnamedSlot32(const TDbId&, const TDbId&) { AbstractError(); }
    virtual void UpdateChangeLog(int32_t) { AbstractError(); }
    // The abstract base reads nothing: Limit and Enabled keep their values.
    virtual void ReadColorLimits(int32_t, int32_t&, int32_t&) {}
    virtual int GetGroupFileCount(const TDbId&) { AbstractError(); }
    virtual int32_t UnnamedSlot36() { AbstractError(); }
    virtual int32_t UnnamedSlot37() { AbstractError(); }
    virtual int32_t UnnamedSlot38() { AbstractError(); }
    virtual bool DeleteFirstEntry(const TDbId&) { AbstractError(); }
    virtual bool EnforceColorLimit(int32_t, TDbIdList*) { AbstractError(); }
    virtual void UnnamedSlot41() { AbstractError(); }
    virtual bool IsSearching() { AbstractError(); }
    virtual void StopSearch() { AbstractError(); }
    virtual bool StartCompleteSearch() { AbstractError(); }
    virtual bool StartUpdateSearch() { AbstractError(); }
    virtual bool ApplyDeviceFavorites() { AbstractError(); }
    virtual int GetFileCount() { AbstractError(); }
    virtual void UnnamedSlot48() { AbstractError(); }
    virtual void PlayEntry(const TDbId&) { AbstractError(); }
    virtual void UnnamedSlot50() { AbstractError(); }
    virtual void UnnamedSlot51() { AbstractError(); }
    virtual void UnnamedSlot52() { AbstractError(); }
    virtual bool IsEntryValid(const TDbId&) { AbstractError(); }
    virtual bool IsFavoriteListAvailable(const TDbId&) { AbstractError(); }
    virtual bool IsVideoEntry(const TDbId&) { AbstractError(); }
    virtual bool IsEntryOnDevice(const TDbId&) { AbstractError(); }
    virtual bool MarkFavoriteOnDevice(const TDbId&) { AbstractError(); }
    virtual bool MarkFavoriteLocal(const TDbId&) { AbstractError(); }
    virtual void FindNearestEntry(const TDbId&, const TDbId&, TDbId&) { AbstractError(); }
    // Creates a list with a default name behind After (the concrete class,
    // through CreateFavorite).
    virtual void UnnamedSlot60(const TDbId&, TDbId&) { AbstractError(); }
    virtual bool DropOnFavorite(const TDbIdList&, const TDbId&, int32_t, TDbIdList*) { AbstractError(); }
    virtual bool MoveFavoriteEntries(const TDbIdList&, const TDbId&, TDbIdList*) { AbstractError(); }
    virtual bool RenameFavoriteList(const TDbId&) { AbstractError(); }
    virtual bool RenameFavoriteLists(const TDbIdList*) { AbstractError(); }
    virtual bool SetFavoritesLocation(const TDbIdList&, uint8_t) { AbstractError(); }
    virtual bool SetFavoriteLocationType(const TDbId&, int32_t) { AbstractError(); }
    virtual bool HideEntries(const TDbIdList&) { AbstractError(); }
    virtual bool UnnamedSlot68() { AbstractError(); }
    virtual bool UnhideEntries(const TDbIdList&) { AbstractError(); }
    virtual bool RemoveFavoriteEntries(const TDbIdList&) { AbstractError(); }
    virtual bool IsFavoriteEntry(const TDbId&) { AbstractError(); }
    virtual bool CanHideEntry(const TDbId&) { AbstractError(); }
    virtual void UnnamedSlot73() { AbstractError(); }
    virtual void ClearLastPlayedColorItem(uint8_t) { AbstractError(); }
    // The data folder, with a trailing "\".
    virtual void GetDataFolder(std::string&) { AbstractError(); }
    virtual void UnnamedSlot76(int32_t) { AbstractError(); }
    virtual bool InsertIntoFavorite(const TDbIdList&, const TDbId&, TDbIdList*) { AbstractError(); }
    virtual bool AddFilesToFavorite(const TDbIdList&, const TDbId&, TDbIdList*) { AbstractError(); }
    virtual bool AddGroupsToFavorite(const TDbIdList&, const TDbId&, TDbIdList*) { AbstractError(); }
    virtual bool MoveFavoriteLists(const TDbIdList&, const TDbId&) { AbstractError(); }
    virtual void CreateFavorite(const TDbId&, const std::string&, TDbId&) { AbstractError(); }
    virtual void DoDatabaseEvent1(TObject*, const std::string&, int) { AbstractError(); }
    virtual void DoDatabaseEvent2(TObject*) { AbstractError(); }
    virtual void DoDatabaseEvent3(TObject*) { AbstractError(); }
    virtual void DoDatabaseEvent4(TObject*) { AbstractError(); }
    virtual void SetMediaDriveAvailable(bool) { AbstractError(); }
    virtual void StartSacListening() { AbstractError(); }
    virtual void GetFavoritesPropertyName(std::string&) { AbstractError(); }
    virtual void SacChanged(TObject*, const std::string&, TKivlinkMediaSacStream&) { AbstractError(); }
    virtual void RestartSacNotification(TObject*) { AbstractError(); }
    virtual void CreateSac() { AbstractError(); }
    virtual void CreateSacOfClass(const TKivLinkMediaSacClass&) { AbstractError(); }
    virtual void RestartSac(TObject*, int64_t, intptr_t) { AbstractError(); }
    virtual bool UnnamedSlot94(int32_t) { AbstractError(); }
    virtual void UnnamedSlot95(int32_t) { AbstractError(); }
    virtual void UnnamedSlot96(int32_t) { AbstractError(); }
    virtual void DatabaseFavoritesChanged(TObject*) { AbstractError(); }
    virtual bool ResolveFavoriteFiles(const TDbId&, TDbIdList&, int32_t) { AbstractError(); }
    virtual void GetDbIdOfPath(const std::string&, int32_t, TDbId&) { AbstractError(); }
    virtual void InitializeDatabase() { AbstractError(); }

    // ---- events ----

    TDatabaseProgressEvent OnDatabaseEvent1;
    TNotifyEvent OnDeviceFavoritesChanged;
    TColorEntryRemovedEvent OnColorEntryRemoved;
    TNotifyEvent OnFavoriteEntriesRemoved;
    TNotifyEvent OnDatabaseEvent2;

protected:
    [[noreturn]] static void AbstractError();
};

// Whether the player presents an entry it is handed itself, or the browser
// does (TV presentation).
enum class TPlayerPresents : uint8_t { No, Yes };

class TPlayerClass : public TAbstractPlayerClass {
public:
    // Creates the channel for product types 1 and 2, the pinger for type 2,
    // reads whether the share is reachable and makes the timer.
    explicit TPlayerClass(TComponent* owner);
    ~TPlayerClass() override;

    // Imports the centre's favourites (when a channel exists and the database
    // opens); every error of it is swallowed.
    void AfterConstruction() override;

    // Stores the database (not owned; nullptr unbinds) and binds six of its
    // events to the model.
    void SetDatabase(TDatabaseWithFavorites* database);
    TDatabaseWithFavorites* Database() const { return m_Database; }

    // ---- slots the model fills ----

    void GetCurrentEntry(TDbId& dbId) override { dbId = CurrentEntry; }
    int32_t UnnamedSlot14() override { return -1; }
    void UnnamedSlot16() override {}
    // True at once when connected; else connect at the current version or
    // rebuild, and then restore the lists from the favourite files.
    bool OpenDatabase() override;
    void CloseDatabase() override;
    void GetLastPlayedColorItem(uint8_t, TDbId& dbId) override { dbId.Clear(); }
    int32_t UnnamedSlot21() override { return 0; }
    void UnnamedSlot22() override {}
    void SetLastPlayedColorItem(uint8_t, const TDbId&) override {}
    bool GetChildren(const TDbId& dbId, TDbIdList& list) override;
    bool FindFavoriteEntriesOf(const TDbId& dbId, int32_t masterId, TDbIdList& list) override;
    void GetName(const TDbId& dbId, std::string& name) override;
    bool UnnamedSlot30(const TDbId&, int32_t) override;
    bool UnnamedSlot31(const TDbId&, int32_t, int32_t) override;
    bool UnnamedSlot32(const TDbId&, const TDbId&) override;
    // 1 to 4: the colour list's entry leaves ChangeLog; -1: ChangeLog is
    // written back; other codes nothing.
    void UpdateChangeLog(int32_t code) override;
    // Types 0 and 2 from the registry, 1 from the special favourites file.
    // Neither a stored value below 0 nor a malformed number reaches the
    // caller: the first reads as 0, the second as the default.
    void ReadColorLimits(int32_t colorIndex, int32_t& limit, int32_t& enabled) override;
    int GetGroupFileCount(const TDbId& dbId) override;
    int32_t UnnamedSlot36() override { return 0; }
    int32_t UnnamedSlot37() override { return 0; }
    int32_t UnnamedSlot38() override { return 0; }
    bool DeleteFirstEntry(const TDbId& listDbId) override;
    // Makes room in colour list colorIndex for newEntries (may be nullptr):
    // removes the oldest entries and drops the first new ones beyond the
    // limit. True when an oldest-entry removal was attempted.
    bool EnforceColorLimit(int32_t colorIndex, TDbIdList* newEntries) override;
    bool IsSearching() override { return false; }
    void StopSearch() override {}
    bool StartCompleteSearch() override { return false; }
    bool StartUpdateSearch() override { return false; }
    // Applies the centre's pending favourites through the database's bounded
    // apply; a refused stream changes nothing. They are dropped in any case.
    bool ApplyDeviceFavorites() override;
    int GetFileCount() override;
    bool IsEntryValid(const TDbId& dbId) override;
    bool IsFavoriteListAvailable(const TDbId& dbId) override;
    bool IsEntryOnDevice(const TDbId& dbId) override;
    bool MarkFavoriteOnDevice(const TDbId& list) override;
    bool MarkFavoriteLocal(const TDbId& list) override;
    void FindNearestEntry(const TDbId& from, const TDbId& to, TDbId& result) override;
    bool DropOnFavorite(const TDbIdList& entries, const TDbId& target, int32_t unused,
                        TDbIdList* newEntries) override;
    bool MoveFavoriteEntries(const TDbIdList& entries, const TDbId& target, TDbIdList* newEntries) override;
    bool RenameFavoriteList(const TDbId& dbId) override;
    // Each DbId carries its list's new name in its Name.
    bool RenameFavoriteLists(const TDbIdList* lists) override;
    bool SetFavoritesLocation(const TDbIdList& lists, uint8_t location) override;
    bool SetFavoriteLocationType(const TDbId& list, int32_t value) override;
    bool HideEntries(const TDbIdList& entries) override;
    bool UnnamedSlot68() override { return true; }
    bool UnhideEntries(const TDbIdList& entries) override;
    bool RemoveFavoriteEntries(const TDbIdList& entries) override;
    bool IsFavoriteEntry(const TDbId& dbId) override;
    bool CanHideEntry(const TDbId& dbId) override;
    void UnnamedSlot73() override {}
    void ClearLastPlayedColorItem(uint8_t colorIndex) override;
    void UnnamedSlot76(int32_t) override {}
    bool InsertIntoFavorite(const TDbIdList& entries, const TDbId& targetEntry,
                            TDbIdList* newEntries) override;
    bool AddFilesToFavorite(const TDbIdList& entries, const TDbId& targetList,
                            TDbIdList* newEntries) override;
    bool AddGroupsToFavorite(const TDbIdList& groups, const TDbId& afterList, TDbIdList* newEntries) override;
    bool MoveFavoriteLists(const TDbIdList& lists, const TDbId& target) override;
    // The first of Name, "Name 1" ... "Name 998" that no list bears; then
    // "Name 999" unchecked.
    void CreateFavorite(const TDbId& after, const std::string& name, TDbId& newList) override;
    void DoDatabaseEvent1(TObject* sender, const std::string& text, int percent) override;
    void DoDatabaseEvent2(TObject* sender) override;
    void DoDatabaseEvent3(TObject*) override {}
    void DoDatabaseEvent4(TObject*) override {}
    void SetMediaDriveAvailable(bool available) override;
    void StartSacListening() override;
    void SacChanged(TObject* sender, const std::string& propertyName,
                    TKivlinkMediaSacStream& stream) override;
    // The channel's job stopped: one restart, SacRestartDelayMs after the
    // latest stop.
    void RestartSacNotification(TObject* sender) override;
    void CreateSac() override;
    void CreateSacOfClass(const TKivLinkMediaSacClass& sacClass) override;
    // Timer callback. Nothing when the channel is gone.
    void RestartSac(TObject* sender, int64_t time, intptr_t tag) override;
    bool UnnamedSlot94(int32_t) override { return true; }
    void UnnamedSlot95(int32_t) override {}
    void UnnamedSlot96(int32_t) override {}
    void DatabaseFavoritesChanged(TObject* sender) override;
    bool ResolveFavoriteFiles(const TDbId& dbId, TDbIdList& list, int32_t viewId) override;
    void GetDbIdOfPath(const std::string&, int32_t, TDbId& dbId) override { dbId.Clear(); }
    void InitializeDatabase() override {}

    // ---- the browser's requests to the player (no slots) ----

    // Hands entry to the player: false when it refuses the entry (the
    // browser then moves on to the next one). The base plays it through
    // PlayEntry and accepts.
    virtual bool OfferEntry(const TDbId& entry, TPlayerPresents presents);
    // Play and Stop for the player; the base has no player and does nothing.
    virtual void ResumePlaying() {}
    virtual void StopPlaying() {}
    // The Pause key; the base has no player and does nothing.
    virtual void PausePlaying() {}
    // Appends to list the entries of view viewId that the favourite entry
    // stands for; the base appends nothing.
    virtual void AddCounterpartEntries(const TDbId& /*entry*/, TDbIdList& /*list*/, int32_t /*viewId*/) {}

    // ---- operations ----

    // Files stay; a group becomes its children; a view its groups' children.
    void ExpandEntries(const TDbIdList& entries, TDbIdList& files);
    // Kind 2 and 3: the name of the group (view = kind, group = FileId).
    void GetKindGroupName(const TDbId& dbId, std::string& name);
    // Pinger events.
    void ProductFound(TObject* sender);
    void ProductLost(TObject* sender);
    // Bound to the database's last event (the colour lists were repaired).
    void ReloadDeviceFavorites(TObject* sender);

    // Every destructor of the model's chain calls this first: a member's shut-down
    // may pump the thread's messages, and a channel or pinger notice delivered
    // then would reach a model whose descendants are already gone.
    void StopChannelNotices();

    TKivLinkMediaSac* Sac() const { return m_Sac.get(); }
    TKivLinkMediaPinger* Pinger() const { return m_Pinger.get(); }
    TKivTimer& Timer() { return *m_Timer; }
    TKivlinkMediaSacStream* DeviceFavorites() const { return m_DeviceFavorites.get(); }
    TStringList& ChangeLog() { return *m_ChangeLog; }
    bool MediaDriveAvailable() const { return m_MediaDriveAvailable; }

private:
    // The editing operations' common parts (PlayerClass_Favorites.cpp).
    class TEditorsGuard;
    struct TAddedEntry;
    TMusicFavoriteDetailsEdit* OpenDetails(int32_t masterId);
    bool AddItem(TMusicFavoriteDetailsEdit& details, const TDbId& item, int index,
                 std::vector<TAddedEntry>& added);
    void AddGroupItem(TMusicFavoriteDetailsEdit& details, uint8_t kind, int32_t groupId, int index,
                      std::vector<TAddedEntry>& added);
    void ReportAdded(const std::vector<TAddedEntry>& added, TDbIdList* newEntries);
    bool IsAcceptableListName(const TDbId& list);

    void FreeSac();
    void WriteColorLimitsFile();
    TKivTimerEvent RestartEvent() { return TKivTimerEvent::Bind(this, &TPlayerClass::RestartSac); }

    // ---- fields, in the model's order ----

    TDatabaseWithFavorites* m_Database = nullptr;  // not owned
    // The centre's favourite lists received and not yet applied.
    std::unique_ptr<TKivlinkMediaSacStream> m_DeviceFavorites;
    // Watches the share drive; product type 2 only.
    std::unique_ptr<TKivLinkMediaPinger> m_Pinger;

public:
    TMediaDriveChangingEvent OnMediaDriveChanging;
    TColorListsChangedEvent OnColorListsChanged;

private:
    std::unique_ptr<TKivTimer> m_Timer;

public:
    // Red, green, yellow, blue, as the database's ReadColorChangeFlags gave them.
    int32_t ColorChangeFlags[4] = {0, 0, 0, 0};
    TDbId CurrentEntry;

private:
    std::unique_ptr<TKivLinkMediaSac> m_Sac;
    bool m_MediaDriveAvailable = false;
    // The favourites change log held in memory (the database reads and writes it).
    std::unique_ptr<TStringList> m_ChangeLog;
};
