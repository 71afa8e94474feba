#pragma once
// The fixture of the shared media database tests: a fresh database of the
// photo test kind in C:\db\photo\, a counter for the favourites event, and
// helpers that read groups, letters and hidden states as plain values.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "PhotoTestDatabase.h"
#include "Platform/System/DriveTable.h"

class PhotoDatabaseTest : public KivTest {
protected:
    struct TFree {
        void operator()(TPhotoTestDatabase* db) const { TObject::Free(db); }
    };
    using TDatabasePtr = std::unique_ptr<TPhotoTestDatabase, TFree>;
    struct TCounter : TObject {
        int Count = 0;
        void Fire(TObject*) { ++Count; }
    };
    struct TGroupRow {
        std::string Name;
        int32_t RefCount;
        bool operator==(const TGroupRow&) const = default;
    };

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
        TDatabasePtr db(TDatabaseClass::Create<TPhotoTestDatabase>(nullptr));
        std::filesystem::create_directories(DriveC() + "/db/" + name);
        db->SetDirectory("C:\\db\\" + name + "\\");
        EXPECT_TRUE(db->RecreateDatabase());
        db->OnFavoritesChanged = TNotifyEvent::Bind(&m_Changed, &TCounter::Fire);
        return db;
    }

    std::vector<TGroupRow> Groups() {
        std::vector<TGroupRow> rows;
        auto* t = m_Db->HiddenTable();
        m_Db->Activate(t, "");
        for (t->First(); !t->Eof(); t->Next())
            rows.push_back({t->FieldName()->AsString(), t->FieldRefCount()->AsInteger()});
        return rows;
    }
    // RefCount and HiddenCount of the letter, {-1, -1} when it has no row.
    std::pair<int, int> Letter(const std::string& name) {
        auto* t = m_Db->LettersTable();
        m_Db->Activate(t, "");
        for (t->First(); !t->Eof(); t->Next())
            if (t->FieldName()->AsString() == name)
                return {t->FieldRefCount()->AsInteger(), t->FieldHiddenCount()->AsInteger()};
        return {-1, -1};
    }
    int32_t HiddenIdOf(int32_t fileId) { return m_Db->FileRow(fileId)->FieldHiddenId()->AsInteger(); }
    void Hide(int32_t fileId, THiddenDate date = THiddenDate::With) {
        m_Db->SetFileHidden(m_Db->FileRow(fileId), THideChange::Hide, date);
    }
    void Unhide(int32_t fileId) {
        m_Db->SetFileHidden(m_Db->FileRow(fileId), THideChange::Unhide, THiddenDate::With);
    }

    // A list with entries (file key, path) stored through the editors.
    int32_t MakeList(const std::string& name, const std::vector<std::pair<int32_t, std::string>>& entries) {
        std::vector<std::tuple<int32_t, std::string, uint8_t>> rows;
        for (const auto& [fileId, path] : entries) rows.emplace_back(fileId, path, 1);
        return MakeTypedList(name, rows);
    }
    // The same with (file or group key, path, item type).
    int32_t MakeTypedList(const std::string& name,
                          const std::vector<std::tuple<int32_t, std::string, uint8_t>>& rows) {
        auto masters = m_Db->LeaseMastersForTest();
        const int index = masters->Add(name);
        masters->Store();
        const int32_t id = masters->GetItem(index).Id;
        masters.Release();
        auto details = m_Db->LeaseDetailsForTest(id);
        for (const auto& [fileId, path, itemType] : rows) details->AddPath(fileId, path, itemType, -1);
        details->Store();
        return id;
    }
    // Lists and their entry paths, in Sequence order.
    static std::vector<std::string> Snapshot(TPhotoTestDatabase& db) {
        std::vector<std::string> lines;
        auto masters = db.LeaseMastersForTest();
        for (int i = 0; i < masters->Count(); ++i) {
            lines.push_back(masters->GetItem(i).Name);
            auto details = db.LeaseDetailsForTest(masters->GetItem(i).Id);
            for (int k = 0; k < details->Count(); ++k) lines.push_back("  " + details->GetItem(k).FilePath);
        }
        return lines;
    }
    // The favourite files of m_Db restored into a fresh database.
    std::vector<std::string> RestoredElsewhere(const std::string& name) {
        m_Db->FlushWriter();
        auto fresh = Open(name);
        const std::string from = DriveC() + "/db/photo/Favorites";
        const std::string to = DriveC() + "/db/" + name + "/Favorites";
        std::filesystem::create_directories(to);
        for (const auto& f : std::filesystem::directory_iterator(from))
            std::filesystem::copy_file(f.path(), to + "/" + f.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(fresh->RestoreFavoritesFromFiles());
        return Snapshot(*fresh);
    }

    TDatabasePtr m_Db;
    TCounter m_Changed;
};
