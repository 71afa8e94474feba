#pragma once
// The base of every media database: one database folder, the table objects of
// the descendants, a version file that guards the schema and marks an open
// database, a backup copy in the folder's "Backup\" subfolder, the rebuild from
// nothing, and the browse contract by TDbId through which the collection model
// walks and edits any media database.
//
// Continuation files: DatabaseClass_Backup.cpp (backup, verification, restore,
// reset and rebuild).
//
// Folder: Directory() is the suite's Windows-style folder, always ending in
// "\"; the engine (Platform::TDatabase) gets the native folder that the drive
// table maps it to. All tables of the folder live in one file,
// "Database.sqlite" (see docs/database.md for the backup rules on it).
//
// Version file: one file in the folder, named by GetVersionFileName, whose
// whole content is the version string without a line end. While connected it
// holds the version string followed by "-Open"; after a clean disconnect the
// version string alone. Any other content, a leftover "-Open" included, makes
// the database unusable until RecreateDatabase rebuilds it. Every write of it
// goes to a new temporary file that is renamed over the old one, so a crash
// never leaves it missing or half-written.
//
// Construction is two steps, so that the descendants' CreateTables runs: build
// with Create<T>(...) (constructor, then AfterConstruction, which runs
// RecreateTables). Free the object with TObject::Free or let its owner free it:
// BeforeDestruction disconnects through the descendants' overrides.
//
// Thread: one thread at a time, as the engine's database object.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MediaLibrary/DbId.h"
#include "MediaLibrary/MusicFileItem.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/Table.h"

class TStringList;

// Progress of a long operation: the sender, a text (the merge of a search
// result gives the changed file's folder) and the percentage done.
using TDatabaseProgressEvent = TMethod<void(TObject* Sender, const std::string& Text, int Percent)>;

// What RemoveFile does with the favourite-list entries of the file.
enum class TFavoriteEntries { Keep, Remove };
// Whether ApplyColorListEntries sets or clears the colour bits of the list.
enum class TColorListChange { Clear, Set };

class TDatabaseClass : public TComponent {
public:
    using TTableList = std::vector<std::unique_ptr<Platform::TTable>>;

    // The subfolder of the database folder that holds the backup.
    static constexpr const char* BackupFolderName = "Backup\\";

    explicit TDatabaseClass(TComponent* owner);
    ~TDatabaseClass() override;

    // Builds a database of class T and runs its second construction step.
    template <class T, class... TArgs>
    static T* Create(TArgs&&... args) {
        auto database = std::make_unique<T>(std::forward<TArgs>(args)...);
        database->AfterConstruction();
        return database.release();
    }
    // The second construction step: RecreateTables.
    virtual void AfterConstruction();
    // Disconnects while the descendants' overrides still run.
    void BeforeDestruction() override;

    const std::string& Directory() const { return m_Directory; }
    // The table objects the descendants created (owned).
    const TTableList& Tables() const { return m_Tables; }
    // The engine's database object: tables and transactions are bound to it.
    Platform::TDatabase& Engine() { return m_Engine; }

    // ---- virtual operations, in slot order ----

    // Value differs from Directory (plain comparison, so a folder without the
    // trailing "\" always differs): disconnect, store Value with a trailing
    // "\" and hand the native folder to the engine. The same text keeps the
    // connection.
    virtual void SetDirectory(const std::string& value);
    // Connecting: CheckDatabaseVersion, then the engine connects; disconnecting:
    // CloseDatabase, then the engine disconnects. An engine error becomes the
    // silent EAbort; a failed engine connect puts the plain version back.
    virtual void SetConnected(bool value);
    virtual int32_t AddFile(const TMusicFileItem& item) = 0;
    virtual void RemoveFile(int32_t fileId, TFavoriteEntries favoriteEntries) = 0;
    virtual void UpdateFile(const TMusicFileRecord& record, const TMusicFileItem& item) = 0;
    virtual bool IsConnected() const;
    virtual void GetVersionString(std::string& s) const = 0;
    virtual void GetVersionFileName(std::string& s) const = 0;
    // The stored version of Directory ('' when unreadable).
    virtual void ReadVersion(std::string& s);
    // The whole version file of folder; any failure leaves s empty.
    virtual void ReadVersionFile(const std::string& folder, std::string& s);
    virtual bool WriteVersion(const std::string& s);
    // Creates folder (with missing parents) and replaces its version file by
    // s through a temporary file. False when it was not written; the old file
    // then stays as it was.
    virtual bool WriteVersionFile(const std::string& s, const std::string& folder);
    // The backup holds the current version, passes the engine's quick check
    // and holds every table of the class, each of which opens.
    virtual bool VerifyBackup();
    // Puts the backup's file in place of the folder's file, while disconnected,
    // when the backup holds the current version. True when restored.
    virtual bool RestoreBackup();
    // Frees every table object; descendants also clear their own references.
    virtual void FreeTables();
    // FreeTables, then CreateTables.
    virtual void RecreateTables();
    // Creates the table objects (AddTable).
    virtual void CreateTables() = 0;
    // Creates every table in the connected database.
    virtual void CreateTableFiles() = 0;
    // Raises EKivFatal "Failed to load database version" when the stored
    // version is not exactly GetVersionString, and "Failed to save database
    // version" when the open mark cannot be written; then fires OnOpened.
    virtual void CheckDatabaseVersion();
    // Writes the plain version (a failure is ignored), then fires OnClosed.
    virtual void CloseDatabase();
    virtual void GetViewName(int32_t viewId, std::string& name) = 0;
    virtual void GetGroupName(const TDbId& dbId, std::string& name) = 0;
    virtual void GetFileName(const TDbId& dbId, std::string& name) = 0;
    virtual bool GetViewList(TDbIdList& list) = 0;
    virtual bool GetGroupList(const TDbId& dbId, TDbIdList& list) = 0;
    virtual bool GetGroupListEx(const TDbId& dbId, TDbIdList& list, int32_t extra) = 0;
    virtual bool GetFileList(const TDbId& dbId, TDbIdList& list) = 0;
    virtual bool GetFileListEx(const TDbId& dbId, TDbIdList& list) = 0;
    virtual bool GetGroupFileListEx(const TDbId& dbId, TDbIdList& list, int32_t extra) = 0;
    virtual bool GetFileEntry(const TDbId& dbId, TDbIdList& list) = 0;
    virtual void HideEntries(TDbIdList& list) = 0;
    virtual void UnhideEntries(TDbIdList& list) = 0;
    virtual bool HasFavorites();
    virtual void ApplyColorListEntries(const TDbIdList& entries, int32_t listId, TColorListChange change);
    virtual void ApplyFavoriteToFiles();
    virtual void RemoveGroupEntriesForProduct();
    virtual bool IsEntryHidden(const TDbId& dbId) = 0;
    // List is cleared, then: a view gives GetGroupListEx, a group or a file
    // of Kind 2 to 4 GetGroupFileListEx (extra passed on), the root
    // GetViewList, any other file GetFileEntry; an ill-formed id False.
    virtual bool GetChildrenEx(const TDbId& dbId, TDbIdList& list, int32_t extra);
    // The same with GetGroupList and GetFileList.
    virtual bool GetChildren(const TDbId& dbId, TDbIdList& list);
    virtual bool HasChildren(const TDbId& dbId);
    // A view's, group's or file's name; '' for anything else.
    virtual void GetName(const TDbId& dbId, std::string& name);
    using TComponent::GetName;
    virtual bool ResolveFileId(const TDbId& dbId, int32_t& fileId) = 0;
    virtual bool ResolveFileIdOf(int32_t id, int32_t viewId, int32_t& fileId) = 0;
    virtual bool ResolveEntryInView(const TDbId& dbId, TDbIdList& list, int32_t viewId);
    virtual bool MakeFileDbId(int32_t fileId, int32_t viewId, TDbId& dbId) = 0;
    virtual void FindNearestEntry(const TDbId& from, const TDbId& toView, TDbId& result) = 0;
    virtual int GetGroupFileCount(const TDbId& dbId);
    virtual bool DeleteFirstEntry(const TDbId& listDbId);
    virtual int GetFileCount() = 0;

    // ---- operations ----

    // Writes the plain version into "Backup\" and takes the engine's snapshot
    // of the database there. Nothing when the folder is missing; a failure
    // leaves the previous backup as it was.
    void CreateBackup();
    // True only when the stored version is exactly the current one, the
    // database connects and every table opens; the tables are then closed and
    // the database stays connected. Disconnected on failure.
    bool OpenExistingDatabase();
    // Rebuilds the database from nothing, then restores a backup that
    // verifies; ends connected. Never deletes the only good copy: when no
    // backup verifies, a live file of the current version that passes the
    // checks becomes the backup first.
    bool RecreateDatabase();
    // The reset: disconnects, deletes the version file and the database file
    // with its write-ahead companions, and creates the table objects anew.
    // The backup stays. True when every file is gone.
    bool DeleteDatabaseFiles();
    // Opens every table in list order; on a failure closes them all and
    // answers False (the backup stays: a rebuild restores it).
    bool OpenTables();
    // Closes every table; failures are ignored.
    void CloseTables();
    void GetOpenVersionString(std::string& s) const;

    TDatabaseProgressEvent OnProgress;
    TNotifyEvent OnTransactionFailed;
    TNotifyEvent OnOpened;
    TNotifyEvent OnClosed;

protected:
    // Takes a table object into Tables; answers it for the descendant's own
    // reference.
    template <class T>
    T* AddTable(std::unique_ptr<T> table) {
        T* raw = table.get();
        m_Tables.push_back(std::move(table));
        return raw;
    }

private:
    std::string BackupDirectory() const { return m_Directory + BackupFolderName; }
    std::string VersionString() const;
    bool KeepLiveDatabaseAsBackup();
    bool DeleteBackupFiles();
    bool TablesOpenIn(Platform::TDatabase& database);

    // The engine first: the tables are bound to it and go before it.
    Platform::TDatabase m_Engine;
    TTableList m_Tables;
    std::string m_Directory;
    // Set while connected: the native version file and the plain version, so
    // that a destructor reached without BeforeDestruction can still take the
    // open mark away without calling the descendants' (gone) overrides.
    std::string m_MarkPath;
    std::string m_MarkVersion;
};

// Dest := Source sorted by path (AnsiCompareText; an empty path first); equal
// paths keep their order.
void SortFileRecords(const TMusicFileRecords& source, TMusicFileRecords& dest);
// Sorts the strings with AnsiCompareText, whatever the list's own settings.
void SortStringList(TStringList& list);
// Reverse the byte order of a 4-byte and a 2-byte group in place.
void ReverseBytes4(void* bytes);
void ReverseBytes2(void* bytes);
