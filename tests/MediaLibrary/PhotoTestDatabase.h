#pragma once
// A small media database kind on the photo tables for the tests of the hiding
// level: the photo file table (view 1 groups files by folder, view 8 by hidden
// group), the letters and hidden tables and the favourite tables. Files are
// added as plain rows with their letter reference; the hide time can be set so
// that a test crosses a midnight without waiting for one.

#include <functional>
#include <string>
#include <vector>

#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/MusicPhotoDatabase.h"
#include "MediaLibrary/MusicTables.h"
#include "Platform/Database/DatabaseError.h"
#include "Platform/Text/TextUtils.h"

class TPhotoTestDatabase : public TMusicPhotoDatabase {
public:
    static constexpr const char* Version = "KivPhotoTestDb 1.0";
    static constexpr const char* VersionFile = "PhotoTestDbVersion.txt";
    static constexpr int32_t FolderViewId = 1;

    explicit TPhotoTestDatabase(TComponent* owner) : TMusicPhotoDatabase(owner) {
        m_DetailsEditClass = [](TDatabaseWithFavorites* db, int32_t id) {
            return new TMusicPhotoFavoriteDetailsEdit(db, id);
        };
    }

    using TDatabaseWithFavorites::Activate;
    using TDatabaseWithFavorites::FlushWriter;
    TFavoriteEditorLease<TMusicFavoriteMastersEdit> LeaseMastersForTest() { return LeaseMasters(); }
    TFavoriteEditorLease<TMusicFavoriteDetailsEdit> LeaseDetailsForTest(int32_t id) {
        return LeaseDetails(id);
    }

    TPhotoFilesTable* PhotoFiles() const { return static_cast<TPhotoFilesTable*>(m_FileTable); }
    TFavoriteMastersTable* Masters() const { return m_MastersTable; }
    TFavoriteDetailsTable* Details() const { return m_DetailsTable; }

    // The local date-time HideTime answers; 0 means now.
    TDateTime FixedHideTime = 0;

    void GetVersionString(std::string& s) const override { s = Version; }
    void GetVersionFileName(std::string& s) const override { s = VersionFile; }

    void CreateTables() override {
        for (const TMediaTableEntry& entry : PhotoDatabaseTables()) {
            const std::string name = entry.TableName;
            if (name == "Photofiles") {
                m_FileTable = AddTable(Cast<TPhotoFilesTable>(entry.Make(&Engine())));
                m_FileChecksumTable = AddTable(Cast<TPhotoFilesTable>(entry.Make(&Engine())));
                m_FilePathTable = AddTable(Cast<TPhotoFilesTable>(entry.Make(&Engine())));
                m_FileLocationTable = AddTable(Cast<TPhotoFilesTable>(entry.Make(&Engine())));
            } else if (name == "PhotoFolders") {
                m_FoldersTable = AddTable(Cast<TFoldersTable>(entry.Make(&Engine())));
                m_FoldersPathTable = AddTable(Cast<TFoldersTable>(entry.Make(&Engine())));
                m_FoldersNameTable = AddTable(Cast<TFoldersTable>(entry.Make(&Engine())));
            } else if (name == "PhotoRenameFolders") {
                m_RenameFoldersTable = AddTable(Cast<TRenameFoldersTable>(entry.Make(&Engine())));
            } else if (name == "PhotoFavoriteMaster") {
                m_MastersTable = AddTable(Cast<TFavoriteMastersTable>(entry.Make(&Engine())));
                m_MastersGuidTable = AddTable(Cast<TFavoriteMastersTable>(entry.Make(&Engine())));
            } else if (name == "PhotoFavoriteDetails") {
                m_DetailsTable = AddTable(Cast<TFavoriteDetailsTable>(entry.Make(&Engine())));
                m_DetailsMasterTable = AddTable(Cast<TFavoriteDetailsTable>(entry.Make(&Engine())));
                m_DetailsMasterFileItemTypeTable =
                    AddTable(Cast<TFavoriteDetailsTable>(entry.Make(&Engine())));
                m_DetailsGuidTable = AddTable(Cast<TFavoriteDetailsTable>(entry.Make(&Engine())));
            } else if (name == "PhotoLetters") {
                m_LettersTable = AddTable(Cast<TLettersTable>(entry.Make(&Engine())));
                m_LettersNameTable = AddTable(Cast<TLettersTable>(entry.Make(&Engine())));
            } else if (name == "PhotoHidden") {
                m_HiddenTable = AddTable(Cast<THiddenTable>(entry.Make(&Engine())));
                m_HiddenNameTable = AddTable(Cast<THiddenTable>(entry.Make(&Engine())));
            }
        }
    }

    // A visible file row with its letter reference; answers its key.
    int32_t AddFileRow(const std::string& path, const std::string& checksum = std::string(36, 'c')) {
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        const int32_t letter = AddLetterRef(name.substr(0, 1));
        Activate(m_FileTable, "");
        m_FileTable->Insert();
        PhotoFiles()->FieldFilePath()->SetAsString(path);
        Files()->FieldFileName()->SetAsString(name);
        Files()->FieldChecksum()->SetAsBytes(checksum);
        Files()->FieldLetterId()->SetAsInteger(letter);
        Files()->FieldHiddenId()->SetAsInteger(-1);
        Files()->FieldFolderId()->SetAsInteger(1);
        Files()->FieldLGReferenceID()->SetAsInteger(-1);
        m_FileTable->Post();
        return m_FileTable->FieldId()->AsInteger();
    }
    // Edits the file row's columns.
    void EditRow(int32_t fileId, const std::function<void(TPhotoFilesTable*)>& change) {
        Activate(m_FileTable, "");
        if (!m_FileTable->FindKey({fileId}))
            return;
        m_FileTable->Edit();
        change(PhotoFiles());
        m_FileTable->Post();
    }
    // Positions the primary file cursor on fileId (for SetFileHidden).
    TFilesTableClass* FileRow(int32_t fileId) {
        Activate(m_FileTable, "");
        return m_FileTable->FindKey({fileId}) ? m_FileTable : nullptr;
    }

    Platform::TField* GetCategoryField(int32_t viewId, TFilesTableClass* fileTable) override {
        auto* files = static_cast<TPhotoFilesTable*>(fileTable);
        if (viewId == FolderViewId)
            return files->FieldFolderId();
        if (viewId == HiddenViewId)
            return files->FieldHiddenId();
        return nullptr;
    }
    void ValidateAllFavorites() override {}
    using TMusicPhotoDatabase::FindFavoriteEntriesOf;
    using TMusicPhotoDatabase::RemoveFromFavorite;
    void FindFavoriteEntriesOf(int32_t, TDbIdList&) override {}
    void RemoveFromFavorite(const TDbIdList&) override {}
    // The per-kind file operations of a kind without category tables: the
    // row, its folder and its letter; the folder is the changed group.
    int32_t AddFile(const TMusicFileItem& item) override {
        if (FailAddOnPath == item.Path)
            throw Platform::EKivDatabaseError("injected failure");
        const std::string name = item.Path.substr(item.Path.find_last_of('\\') + 1);
        const int32_t folder = AddFolder(item.Path);
        const int32_t letter = AddLetterRef(AnsiUpperCase(name.substr(0, 1)));
        Activate(m_FileTable, "");
        m_FileTable->Insert();
        Files()->FieldFilePath()->SetAsString(item.Path);
        Files()->FieldFileName()->SetAsString(name);
        Files()->FieldChecksum()->SetAsBytes(
            std::string(reinterpret_cast<const char*>(item.Checksum.data()), item.Checksum.size()));
        Files()->FieldLetterId()->SetAsInteger(letter);
        Files()->FieldHiddenId()->SetAsInteger(-1);
        Files()->FieldFolderId()->SetAsInteger(folder);
        Files()->FieldLocation()->SetAsInteger(LocalLocation);
        Files()->FieldLGReferenceID()->SetAsInteger(-1);
        Files()->FieldAttributes()->SetAsBytes(MakeStampBlock(item));
        m_FileTable->Post();
        if (ChangedGroups)
            ChangedGroups->AddItem(1, folder, -1, "", "", 0, 0);
        return m_FileTable->FieldId()->AsInteger();
    }
    void RemoveFile(int32_t fileId, TFavoriteEntries) override {
        Activate(m_FileTable, "");
        if (!m_FileTable->FindKey({fileId}))
            return;
        const int32_t folder = Files()->FieldFolderId()->AsInteger();
        const int32_t letter = Files()->FieldLetterId()->AsInteger();
        const TWasHidden hidden = Files()->IsHidden() ? TWasHidden::Yes : TWasHidden::No;
        m_FileTable->Delete();
        ReleaseFolder(folder, hidden);
        ReleaseLetterRef(letter, "", TKeepSameName::No, hidden);
        if (ChangedGroups)
            ChangedGroups->AddItem(1, folder, -1, "", "", 0, 0);
    }
    void UpdateFile(const TMusicFileRecord& record, const TMusicFileItem& item) override {
        Activate(m_FileTable, "");
        if (!m_FileTable->FindKey({record.FileId}))
            return;
        m_FileTable->Edit();
        Files()->FieldAttributes()->SetAsBytes(MakeStampBlock(item));
        m_FileTable->Post();
    }
    void UpdateGroups(const TDbIdList& groups) override { UpdatedGroups.push_back(groups.Count()); }
    int64_t GetGroupSize(const TDbId&) override { return 0; }
    int Relinks = 0;
    void RelinkFavoriteEntries() override { ++Relinks; }
    // Copies and moves as the file copy manager reports them.
    std::vector<std::string> Imported, Renamed;
    bool ImportFile(const std::string& from, const std::string& to) override {
        Imported.push_back(from + ">" + to);
        return true;
    }
    bool RenameFile(const std::string& from, const std::string& to) override {
        Renamed.push_back(from + ">" + to);
        return true;
    }

    // The path whose AddFile raises (a failing engine write).
    std::string FailAddOnPath;
    // The size of every group list UpdateGroups was given.
    std::vector<int> UpdatedGroups;
    void GetViewName(int32_t viewId, std::string& name) override { name = "view " + std::to_string(viewId); }
    void GetGroupName(const TDbId& id, std::string& name) override {
        name = "group " + std::to_string(id.GroupId);
    }
    bool GetViewList(TDbIdList&) override { return false; }
    bool GetGroupList(const TDbId&, TDbIdList&) override { return false; }
    bool GetGroupListEx(const TDbId&, TDbIdList&, int32_t) override { return false; }
    // The files of a group and the extended listing, as a test sets them.
    std::function<bool(const TDbId&, TDbIdList&)> FileListOf;
    std::function<bool(const TDbId&, TDbIdList&, int32_t)> EntriesExOf;
    bool GetFileList(const TDbId& id, TDbIdList& list) override { return FileListOf && FileListOf(id, list); }
    bool GetEntriesEx(const TDbId& id, TDbIdList& list, int32_t extra) override {
        return EntriesExOf ? EntriesExOf(id, list, extra)
                           : TMusicPhotoDatabase::GetEntriesEx(id, list, extra);
    }
    // Slots of the real kinds that the shared level never calls itself.
    void DumpEntry(TStrings&) override {}
    int32_t RegisterDeviceCopy(const std::string&, const std::string&) override { return -1; }
    void GetSharedListEntries(const TDbId&, TDbIdList&) override {}
    void ModifyOldDatabase() override {}
    bool UpgradeOldDatabase(TDeviceMode) override { return false; }
    void GetGroupsOfPaths(const TDbId&, const TStrings&, TDbIdList&) override {}
    bool GetFileListEx(const TDbId&, TDbIdList&) override { return false; }
    bool GetGroupFileListEx(const TDbId&, TDbIdList&, int32_t) override { return false; }

protected:
    TDateTime HideTime() override { return FixedHideTime != 0 ? FixedHideTime : Now(); }

private:
    template <class T>
    static std::unique_ptr<T> Cast(std::unique_ptr<TMediaTable> table) {
        return std::unique_ptr<T>(static_cast<T*>(table.release()));
    }
};
