#pragma once
// The fixture of the photo database tests: a fresh photo database in
// C:\db\photo\ (drive E: is the music centre's share), items as the photo tag
// reader fills them, and readers of file and group rows as plain values.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/PhotoDatabase.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Text/DateTime.h"

// The photo database with the cursor helpers opened for the tests.
class TTestPhotoDatabase : public TPhotoDatabase {
public:
    using TDatabaseWithFavorites::Activate;
    using TDatabaseWithFavorites::FlushWriter;
    using TDatabaseWithFavoritesLettersHidden::FindFileRow;
    using TPhotoDatabase::TPhotoDatabase;
    TFavoriteEditorLease<TMusicFavoriteMastersEdit> LeaseMastersForTest() { return LeaseMasters(); }
    TFavoriteEditorLease<TMusicFavoriteDetailsEdit> LeaseDetailsForTest(int32_t id) {
        return LeaseDetails(id);
    }
    TFavoriteMastersTable* Masters() const { return m_MastersTable; }
    TFavoriteDetailsTable* Details() const { return m_DetailsTable; }
    TFoldersTable* Folders() const { return m_FoldersTable; }
};

class PhotoDbTest : public KivTest {
protected:
    struct TFree {
        void operator()(TTestPhotoDatabase* db) const { TObject::Free(db); }
    };
    using TDatabasePtr = std::unique_ptr<TTestPhotoDatabase, TFree>;

    // A group row's counters; RefCount -1 when the row is missing.
    struct TGroup {
        int RefCount = -1;
        int HiddenCount = -1;
        int LocationType = -1;
        bool operator==(const TGroup&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& os, const TGroup& g) {
        return os << "{" << g.RefCount << ", " << g.HiddenCount << ", " << g.LocationType << "}";
    }

    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        SetProductType(0);
        m_Db = Open("photo");
    }
    void TearDown() override {
        m_Db.reset();
        KivTest::TearDown();
    }

    TDatabasePtr Open(const std::string& name) {
        TDatabasePtr db(TDatabaseClass::Create<TTestPhotoDatabase>(nullptr));
        std::filesystem::create_directories(DriveC() + "/db/" + name);
        db->SetDirectory("C:\\db\\" + name + "\\");
        EXPECT_TRUE(db->RecreateDatabase());
        return db;
    }

    // A picture as the tag reader gives it.
    static TMusicFileItem Item(const std::string& path, const std::string& title, TDateTime date,
                               const std::string& maker = "Canon", const std::string& model = "EOS",
                               char checksum = 'k', uint64_t size = 1000) {
        TMusicFileItem item;
        item.Path = path;
        item.Texts[0] = title;
        item.Texts[1] = DateTimeToKeyString(date);
        item.Texts[2] = maker;
        item.Texts[3] = model;
        item.Numbers = {640, 480, 24, 0};
        item.Size = size;
        item.LastWriteTime = 1000;
        item.Checksum.fill(static_cast<uint8_t>(checksum));
        return item;
    }
    static TDateTime Day(int year, int month, int day, int hour = 0) {
        return EncodeDateTime(year, month, day, hour, 0, 0, 0);
    }

    // AddFile inside a batch of file changes.
    int32_t Add(const TMusicFileItem& item) {
        m_Db->BeginFileChanges();
        const int32_t id = m_Db->AddFile(item);
        m_Db->EndFileChanges();
        return id;
    }
    int32_t Add(const std::string& path, char checksum = 'k', TDateTime date = Day(2008, 3, 3)) {
        return Add(Item(path, "", date, "Canon", "EOS", checksum));
    }

    int64_t Column(int32_t fileId, const char* name) {
        if (!m_Db->FindFileRow(fileId))
            return -999;
        return m_Db->PhotoFiles()->FieldByName(name)->AsInteger();
    }
    std::string Text(int32_t fileId, const char* name) {
        if (!m_Db->FindFileRow(fileId))
            return "<missing>";
        return m_Db->PhotoFiles()->FieldByName(name)->AsString();
    }
    bool RowExists(int32_t fileId) { return m_Db->FindFileRow(fileId); }

    // The counters of group id of view (1, 5, 13, 14, 15).
    TGroup Group(int32_t viewId, int32_t id) {
        Platform::TTable* table = viewId == 1    ? static_cast<Platform::TTable*>(m_Db->Folders())
                                  : viewId == 5  ? static_cast<Platform::TTable*>(m_Db->LettersTable())
                                  : viewId == 13 ? static_cast<Platform::TTable*>(m_Db->TimeDateTable())
                                  : viewId == 14 ? static_cast<Platform::TTable*>(m_Db->ManufacturerTable())
                                                 : static_cast<Platform::TTable*>(m_Db->ModelTable());
        m_Db->Activate(table, "");
        if (!table->FindKey({id}))
            return {};
        auto* sub = static_cast<TMediaSubTable*>(table);
        Platform::TField* type = table->FieldByName("LocationType");
        return {static_cast<int>(sub->FieldRefCount()->AsInteger()),
                static_cast<int>(sub->FieldHiddenCount()->AsInteger()),
                type->IsNull() ? -1 : static_cast<int>(type->AsInteger())};
    }
    // The group of a file in view (by its column).
    TGroup GroupOf(int32_t fileId, int32_t viewId) {
        const char* column = viewId == 1    ? "FolderId"
                             : viewId == 5  ? "LetterId"
                             : viewId == 13 ? "TimeDateId"
                             : viewId == 14 ? "ManufacturerId"
                                            : "ModelId";
        return Group(viewId, static_cast<int32_t>(Column(fileId, column)));
    }
    int RowCount(Platform::TTable* table) {
        m_Db->Activate(table, "");
        return table->RecordCount();
    }

    void Hide(int32_t fileId, THiddenDate date = THiddenDate::With) {
        ASSERT_TRUE(m_Db->FindFileRow(fileId));
        m_Db->SetFileHidden(m_Db->PhotoFiles(), THideChange::Hide, date);
    }
    void Unhide(int32_t fileId, THiddenDate date = THiddenDate::With) {
        ASSERT_TRUE(m_Db->FindFileRow(fileId));
        m_Db->SetFileHidden(m_Db->PhotoFiles(), THideChange::Unhide, date);
    }

    // A list with file entries stored through the editors; answers its key.
    int32_t MakeList(const std::string& name, const std::vector<int32_t>& fileIds) {
        auto masters = m_Db->LeaseMastersForTest();
        const int index = masters->Add(name);
        masters->Store();
        const int32_t id = masters->GetItem(index).Id;
        masters.Release();
        auto details = m_Db->LeaseDetailsForTest(id);
        for (int32_t fileId : fileIds) details->AddPath(fileId, Text(fileId, "FilePath"), 1, -1);
        details->Store();
        return id;
    }
    // The FileIds of a list's entries in Sequence order.
    std::vector<int32_t> EntryFiles(int32_t listId) {
        std::vector<int32_t> ids;
        auto details = m_Db->LeaseDetailsForTest(listId);
        for (int i = 0; i < details->Count(); ++i) ids.push_back(details->GetItem(i).FileId);
        return ids;
    }

    TDatabasePtr m_Db;
};
