#pragma once
// A small media database kind with favourite lists for the favourites tests and
// benchmark: the music file table (view 1 groups files by album, view 8 by
// hidden group), the favourite masters and details tables, and browse
// operations just rich enough for the lookups (view 7 lists the lists in
// Sequence order, a list its entries, a file id itself).

#include <string>
#include <vector>

#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/MusicTables.h"

class TFavoritesTestDatabase : public TDatabaseWithFavorites {
public:
    static constexpr const char* Version = "KivFavTestDb 1.0";
    static constexpr const char* VersionFile = "FavTestDbVersion.txt";
    static constexpr int32_t AlbumViewId = 1;

    explicit TFavoritesTestDatabase(TComponent* owner) : TDatabaseWithFavorites(owner) {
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

    TMusicFilesTable* Files() const { return static_cast<TMusicFilesTable*>(m_FileTable); }
    TFavoriteMastersTable* Masters() const { return m_MastersTable; }
    TFavoriteDetailsTable* Details() const { return m_DetailsTable; }

    // What the per-kind hooks were asked.
    struct TColorCall {
        int32_t ListId;
        std::vector<int32_t> EntryIds;
        TColorListChange Change;
    };
    std::vector<TColorCall> ColorCalls;
    int GroupEntryRemovals = 0;

    void GetVersionString(std::string& s) const override { s = Version; }
    void GetVersionFileName(std::string& s) const override { s = VersionFile; }

    void CreateTables() override {
        for (const TMediaTableEntry& entry : MusicDatabaseTables()) {
            const std::string name = entry.TableName;
            if (name == "Musicfiles") {
                m_FileTable = AddTable(Cast<TMusicFilesTable>(entry.Make(&Engine())));
                m_FileChecksumTable = AddTable(Cast<TMusicFilesTable>(entry.Make(&Engine())));
            } else if (name == "MusicFavoriteMaster") {
                m_MastersTable = AddTable(Cast<TFavoriteMastersTable>(entry.Make(&Engine())));
                m_MastersGuidTable = AddTable(Cast<TFavoriteMastersTable>(entry.Make(&Engine())));
            } else if (name == "MusicFavoriteDetails") {
                m_DetailsTable = AddTable(Cast<TFavoriteDetailsTable>(entry.Make(&Engine())));
                m_DetailsMasterTable = AddTable(Cast<TFavoriteDetailsTable>(entry.Make(&Engine())));
                m_DetailsMasterFileItemTypeTable =
                    AddTable(Cast<TFavoriteDetailsTable>(entry.Make(&Engine())));
                m_DetailsGuidTable = AddTable(Cast<TFavoriteDetailsTable>(entry.Make(&Engine())));
            }
        }
    }

    // A file row; hiddenId -1 is visible.
    int32_t AddFileRow(const std::string& path, const std::string& checksum, int32_t album,
                       int32_t hiddenId = -1) {
        Activate(m_FileTable, "");
        m_FileTable->Insert();
        Files()->FieldFilePath()->SetAsString(path);
        Files()->FieldFileName()->SetAsString(path.substr(path.find_last_of('\\') + 1));
        Files()->FieldChecksum()->SetAsBytes(checksum);
        Files()->FieldAlbumId()->SetAsInteger(album);
        Files()->FieldHiddenId()->SetAsInteger(hiddenId);
        m_FileTable->Post();
        return m_FileTable->FieldId()->AsInteger();
    }

    Platform::TField* GetCategoryField(int32_t viewId, TFilesTableClass* fileTable) override {
        auto* files = static_cast<TMusicFilesTable*>(fileTable);
        if (viewId == AlbumViewId)
            return files->FieldAlbumId();
        if (viewId == HiddenViewId)
            return files->FieldHiddenId();
        return nullptr;
    }
    void ListEntries(const TDbId&, TDbIdList&) override {}
    void ValidateAllFavorites() override {}
    void FindFavoriteEntriesOf(int32_t, TDbIdList&) override {}
    void RemoveFromFavorite(const TDbIdList&) override {}
    void ApplyColorListEntries(const TDbIdList& entries, int32_t listId, TColorListChange change) override {
        TColorCall call{listId, {}, change};
        for (int i = 0; i < entries.Count(); ++i) call.EntryIds.push_back(entries[i].FileId);
        ColorCalls.push_back(call);
    }
    void RemoveGroupEntriesForProduct() override { ++GroupEntryRemovals; }

    int32_t AddFile(const TMusicFileItem&) override { return 0; }
    void RemoveFile(int32_t, TFavoriteEntries) override {}
    void UpdateFile(const TMusicFileRecord&, const TMusicFileItem&) override {}
    void GetViewName(int32_t viewId, std::string& name) override { name = "view " + std::to_string(viewId); }
    void GetGroupName(const TDbId& id, std::string& name) override {
        name = "group " + std::to_string(id.GroupId);
    }
    bool GetViewList(TDbIdList&) override { return false; }
    // View 7: the lists in Sequence order (Number = the list's key).
    bool GetGroupList(const TDbId& id, TDbIdList& list) override {
        if (id.ViewId != FavoriteViewId)
            return false;
        auto editor = LeaseMasters();
        for (int i = 0; i < editor->Count(); ++i)
            list.AddItem(FavoriteViewId, editor->GetItem(i).Id, -1, editor->GetItem(i).Name, "", i + 1, 0);
        return list.Count() > 0;
    }
    bool GetGroupListEx(const TDbId& id, TDbIdList& list, int32_t) override { return GetGroupList(id, list); }
    bool GetFileList(const TDbId&, TDbIdList&) override { return false; }
    bool GetFileListEx(const TDbId&, TDbIdList&) override { return false; }
    bool GetGroupFileListEx(const TDbId&, TDbIdList&, int32_t) override { return false; }
    // A file id stands for its one file (view 7: the entry's file).
    bool GetFileEntry(const TDbId& id, TDbIdList& list) override {
        int32_t fileId = id.FileId;
        if (id.ViewId == FavoriteViewId && !ResolveFileIdOf(id.FileId, id.ViewId, fileId))
            return false;
        Activate(m_FileTable, "");
        if (!m_FileTable->FindKey({fileId}))
            return false;
        list.AddItem(id.ViewId, id.GroupId, fileId, Files()->FieldFileName()->AsString(), "", 0, 0);
        return true;
    }
    void HideEntries(TDbIdList&) override {}
    void UnhideEntries(TDbIdList&) override {}
    bool IsEntryHidden(const TDbId&) override { return false; }

private:
    template <class T>
    static std::unique_ptr<T> Cast(std::unique_ptr<TMediaTable> table) {
        return std::unique_ptr<T>(static_cast<T*>(table.release()));
    }
};
