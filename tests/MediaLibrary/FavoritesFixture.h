#pragma once
// The fixture of the favourites tests: a fresh database of the favourites test
// kind in C:\db\music\, counters for its two events, and helpers that read the
// tables and the favourite files as plain values.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FavoritesTestDatabase.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "MediaLibrary/DatabaseWithFavorites_Format.h"
#include "Platform/System/DriveTable.h"

class FavoritesTest : public KivTest {
protected:
    struct TFree {
        void operator()(TFavoritesTestDatabase* db) const { TObject::Free(db); }
    };
    using TDatabasePtr = std::unique_ptr<TFavoritesTestDatabase, TFree>;

    struct TCounter : TObject {
        int Count = 0;
        void Fire(TObject*) { ++Count; }
    };

    // One list row as the tests compare it.
    struct TListRow {
        int32_t Id;
        std::string Name;
        int32_t Sequence;
        int32_t Location;
        int32_t LocationType;
        std::string Guid;
    };
    struct TEntryRow {
        int32_t Id;
        int32_t MasterId;
        int32_t FileId;
        std::string FilePath;
        int32_t Sequence;
        std::string Guid;
        int32_t ItemType;
    };

    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        SetProductType(0);
        m_Db = Open("music");
    }
    void TearDown() override {
        m_Db.reset();
        KivTest::TearDown();
    }

    TDatabasePtr Open(const std::string& name) {
        TDatabasePtr db(TDatabaseClass::Create<TFavoritesTestDatabase>(nullptr));
        std::filesystem::create_directories(DriveC() + "/db/" + name);
        db->SetDirectory("C:\\db\\" + name + "\\");
        EXPECT_TRUE(db->RecreateDatabase());
        db->OnFavoritesChanged = TNotifyEvent::Bind(&m_Changed, &TCounter::Fire);
        db->OnColorListsRepaired = TNotifyEvent::Bind(&m_Repaired, &TCounter::Fire);
        return db;
    }

    std::string Native(const std::string& suitePath) const { return KivNativePath(suitePath); }

    static std::vector<TListRow> Lists(TFavoritesTestDatabase& db) {
        std::vector<TListRow> rows;
        auto* t = db.Masters();
        db.Activate(t, "");
        for (t->First(); !t->Eof(); t->Next())
            rows.push_back({t->FieldId()->AsInteger(), t->FieldName()->AsString(),
                            t->FieldSequence()->AsInteger(), t->FieldLocation()->AsInteger(),
                            t->FieldLocationType()->AsInteger(), t->FieldGUID()->AsBytes()});
        return rows;
    }
    static std::vector<TEntryRow> Entries(TFavoritesTestDatabase& db, int32_t masterId = -1) {
        std::vector<TEntryRow> rows;
        auto* t = db.Details();
        db.Activate(t, "");
        for (t->First(); !t->Eof(); t->Next())
            if (masterId == -1 || t->FieldMasterId()->AsInteger() == masterId)
                rows.push_back({t->FieldId()->AsInteger(), t->FieldMasterId()->AsInteger(),
                                t->FieldFileId()->AsInteger(), t->FieldFilePath()->AsString(),
                                t->FieldSequence()->AsInteger(), t->FieldGUID()->AsBytes(),
                                t->FieldItemType()->AsInteger()});
        return rows;
    }
    // The names of the lists in Sequence order.
    static std::vector<std::string> ListNames(TFavoritesTestDatabase& db) {
        auto editor = db.LeaseMastersForTest();
        std::vector<std::string> names;
        for (int i = 0; i < editor->Count(); ++i) names.push_back(editor->GetItem(i).Name);
        return names;
    }
    // Entry paths of a list in Sequence order.
    static std::vector<std::string> EntryPaths(TFavoritesTestDatabase& db, int32_t masterId) {
        auto editor = db.LeaseDetailsForTest(masterId);
        std::vector<std::string> paths;
        for (int i = 0; i < editor->Count(); ++i) paths.push_back(editor->GetItem(i).FilePath);
        return paths;
    }

    // A list with entries, stored through the editors; answers its id.
    int32_t MakeList(TFavoritesTestDatabase& db, const std::string& name,
                     const std::vector<std::string>& paths) {
        auto masters = db.LeaseMastersForTest();
        const int index = masters->Add(name);
        masters->Store();
        const int32_t id = masters->GetItem(index).Id;
        auto details = db.LeaseDetailsForTest(id);
        for (const std::string& path : paths) details->AddPath(0, path, 1, -1);
        details->Store();
        return id;
    }

    // A favourite file as its strings (nested lists as "a|b|c").
    std::vector<std::string> FileContent(const std::string& suitePath) {
        TMusicStringList list;
        list.LoadFromFile(suitePath);
        std::vector<std::string> lines;
        for (int i = 0; i < list.Count(); ++i) {
            std::string line = list.Get(i);
            if (auto* nested = dynamic_cast<TMusicStringList*>(list.Objects(i)))
                for (int k = 0; k < nested->Count(); ++k)
                    line +=
                        "|" + (nested->Get(k).size() == 16 && k > 0 ? std::string("<guid>") : nested->Get(k));
            lines.push_back(line);
        }
        return lines;
    }

    TDatabasePtr m_Db;
    TCounter m_Changed, m_Repaired;
};
