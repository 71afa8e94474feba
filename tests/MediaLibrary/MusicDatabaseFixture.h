#pragma once
// The fixture of the music database tests: a fresh music database in
// C:\db\music\ with the music centre's share on E:, songs added as the media
// search adds them, and helpers that read file and category rows as plain
// values.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "MediaLibrary/MusicDatabase.h"
#include "Platform/System/DriveTable.h"

class TMusicTestDatabase : public TMusicDatabase {
public:
    using TDatabaseWithFavorites::Activate;
    using TDatabaseWithFavorites::FlushWriter;
    using TMusicDatabase::ChangeRefCount;
    using TMusicDatabase::TMusicDatabase;
    TFavoriteEditorLease<TMusicFavoriteMastersEdit> LeaseMastersForTest() { return LeaseMasters(); }
    TFavoriteEditorLease<TMusicFavoriteDetailsEdit> LeaseDetailsForTest(int32_t id) {
        return LeaseDetails(id);
    }
    TFavoriteMastersTable* Masters() const { return m_MastersTable; }
    TFavoriteDetailsTable* Details() const { return m_DetailsTable; }
    TFilesTableClass* FileRow(int32_t fileId) { return FindFileRow(fileId) ? m_FileTable : nullptr; }
};

class MusicDatabaseTest : public KivTest {
protected:
    struct TFree {
        void operator()(TMusicTestDatabase* db) const { TObject::Free(db); }
    };
    using TDatabasePtr = std::unique_ptr<TMusicTestDatabase, TFree>;
    struct TCounter : TObject {
        int Count = 0;
        void Fire(TObject*) { ++Count; }
    };
    // RefCount, HiddenCount and LocationType of a category row.
    struct TCounts {
        int64_t RefCount;
        int64_t HiddenCount;
        int64_t LocationType;
        bool operator==(const TCounts&) const = default;
    };
    static constexpr TCounts Missing{-1, -1, -1};

    struct TSong {
        std::string Path;
        std::string Title;
        std::string Artist = "Artist";
        std::string Album = "Album";
        std::string Genre = "Rock";
        int32_t Year = 1999;
        int32_t Track = 0;
        char Checksum = 'a';
        uint64_t Size = 1000;
    };

    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        SetProductType(0);
        TKivLinkMediaRegistry().WriteString(6, "E:\\");
        m_Db = Open("music");
    }
    void TearDown() override {
        m_Db.reset();
        KivTest::TearDown();
    }

    TDatabasePtr Open(const std::string& name) {
        TDatabasePtr db(TDatabaseClass::Create<TMusicTestDatabase>(nullptr));
        std::filesystem::create_directories(DriveC() + "/db/" + name);
        db->SetDirectory("C:\\db\\" + name + "\\");
        EXPECT_TRUE(db->RecreateDatabase());
        db->OnFavoritesChanged = TNotifyEvent::Bind(&m_Changed, &TCounter::Fire);
        return db;
    }

    static TMusicFileItem Item(const TSong& song) {
        TMusicFileItem item;
        item.Path = song.Path;
        item.Texts[0] = song.Title;
        item.Texts[1] = song.Artist;
        item.Texts[2] = song.Album;
        item.Texts[4] = song.Genre;
        item.Numbers = {song.Year, song.Track, 128, 200};
        item.Size = song.Size;
        item.Checksum.fill(static_cast<uint8_t>(song.Checksum));
        return item;
    }
    // Adds the song in a batch of file changes, as a merge does.
    int32_t Add(const TSong& song) {
        m_Db->BeginFileChanges();
        const int32_t id = m_Db->AddFile(Item(song));
        m_Db->EndFileChanges();
        return id;
    }
    int32_t Add(const std::string& path, const std::string& album = "Album",
                const std::string& artist = "Artist", char checksum = 'a') {
        TSong song;
        song.Path = path;
        song.Album = album;
        song.Artist = artist;
        song.Checksum = checksum;
        return Add(song);
    }
    void Remove(int32_t fileId) {
        m_Db->BeginFileChanges();
        m_Db->RemoveFile(fileId, TFavoriteEntries::Remove);
        m_Db->EndFileChanges();
    }
    void Update(int32_t fileId, const TSong& song) {
        TMusicFileRecord record;
        record.FileId = fileId;
        m_Db->BeginFileChanges();
        m_Db->UpdateFile(record, Item(song));
        m_Db->EndFileChanges();
    }
    void Hide(int32_t fileId) {
        m_Db->BeginFileChanges();
        m_Db->SetFileHidden(m_Db->FileRow(fileId), THideChange::Hide, THiddenDate::With);
        m_Db->EndFileChanges();
    }
    void Unhide(int32_t fileId) {
        m_Db->BeginFileChanges();
        m_Db->SetFileHidden(m_Db->FileRow(fileId), THideChange::Unhide, THiddenDate::With);
        m_Db->EndFileChanges();
    }

    int64_t Column(int32_t fileId, const char* name) {
        auto* row = m_Db->FileRow(fileId);
        return row ? row->FieldByName(name)->AsInteger() : -99;
    }
    std::string Text(int32_t fileId, const char* name) {
        auto* row = m_Db->FileRow(fileId);
        return row ? row->FieldByName(name)->AsString() : "<missing>";
    }
    TCounts Counts(TMediaSubTable* table, int64_t id) {
        m_Db->Activate(table, "");
        if (!table->FindKey({id}))
            return Missing;
        Platform::TField* location = table->FindField("LocationType");
        return {table->FieldRefCount()->AsInteger(), table->FieldHiddenCount()->AsInteger(),
                location ? location->AsInteger() : -1};
    }
    TCounts Album(int32_t fileId) { return Counts(m_Db->AlbumsTable(), Column(fileId, "AlbumId")); }
    TCounts Artist(int32_t fileId) { return Counts(m_Db->ArtistsTable(), Column(fileId, "ArtistId")); }
    TCounts Genre(int32_t fileId) { return Counts(m_Db->GenreTable(), Column(fileId, "GenreId")); }
    TCounts Year(int32_t fileId) { return Counts(m_Db->YearsTable(), Column(fileId, "YearId")); }
    TCounts Letter(int32_t fileId) { return Counts(m_Db->LettersTable(), Column(fileId, "LetterId")); }
    TCounts Folder(int32_t fileId) { return Counts(m_Db->FoldersTable(), Column(fileId, "FolderId")); }

    // A list with entries (key, path, item type) stored through the editors.
    int32_t MakeList(const std::string& name,
                     const std::vector<std::tuple<int32_t, std::string, uint8_t>>& rows) {
        auto masters = m_Db->LeaseMastersForTest();
        const int index = masters->Add(name);
        masters->Store();
        const int32_t id = masters->GetItem(index).Id;
        masters.Release();
        auto details = m_Db->LeaseDetailsForTest(id);
        for (const auto& [key, path, itemType] : rows) details->AddPath(key, path, itemType, -1);
        details->Store();
        return id;
    }
    // The four colour lists (keys 1 to 4) and nothing else.
    void MakeColorLists() {
        for (const char* name : {"Red", "Green", "Yellow", "Blue"}) MakeList(name, {});
    }
    // Adds an entry to a stored list; answers the detail key.
    int32_t AddEntry(int32_t listId, int32_t key, const std::string& path, uint8_t itemType) {
        auto details = m_Db->LeaseDetailsForTest(listId);
        const int index = details->AddPath(key, path, itemType, -1);
        details->Store();
        return details->GetItem(index).Id;
    }
    // (list, item type, key) of every entry.
    std::vector<std::tuple<int32_t, int64_t, int64_t>> Entries() {
        std::vector<std::tuple<int32_t, int64_t, int64_t>> rows;
        auto* t = m_Db->Details();
        m_Db->Activate(t, "");
        for (t->First(); !t->Eof(); t->Next())
            rows.emplace_back(t->FieldMasterId()->AsInteger(), t->FieldItemType()->AsInteger(),
                              t->FieldFileId()->AsInteger());
        return rows;
    }
    int64_t ListRefCount(int32_t listId) {
        auto* t = m_Db->Masters();
        m_Db->Activate(t, "");
        return t->FindKey({listId}) ? t->FieldRefCount()->AsInteger() : -1;
    }

    TDatabasePtr m_Db;
    TCounter m_Changed;
};
