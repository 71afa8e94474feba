#pragma once
// A connected database in the test's own folder, with a media-file-like table.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/Query.h"
#include "Platform/Database/Table.h"

using namespace Platform;

class DbTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Folder = Root() + "/data/db";
        std::filesystem::create_directories(m_Folder);
        m_Db.SetDirectory(m_Folder);
        m_Db.SetDatabaseName("TEST");
        m_Db.Open();
    }
    void TearDown() override {
        m_Db.Close();
        KivTest::TearDown();
    }

    // "Files": Id AutoInc; Path String(250) ci index; Name String(20);
    // Location Integer; Flag Boolean; Time DateTime; Sum Bytes(4).
    void CreateFiles(TDatabase& db) {
        TTable t(&db);
        t.SetTableName("Files");
        t.FieldDefs().Add("Id", TFieldType::ftAutoInc, 0, true);
        t.FieldDefs().Add("Path", TFieldType::ftString, 250);
        t.FieldDefs().Add("Name", TFieldType::ftString, 20);
        t.FieldDefs().Add("Location", TFieldType::ftInteger);
        t.FieldDefs().Add("Flag", TFieldType::ftBoolean);
        t.FieldDefs().Add("Time", TFieldType::ftDateTime);
        t.FieldDefs().Add("Sum", TFieldType::ftBytes, 4);
        t.IndexDefs().Add("", "Id", ixPrimary | ixUnique);
        t.IndexDefs().Add("PathIndex", "Path", ixCaseInsensitive);
        t.IndexDefs().Add("LocationIndex", "Location", 0);
        t.IndexDefs().Add("LocPathIndex", "Location;Path", 0);
        t.IndexDefs().Add("SumIndex", "Sum", 0);
        t.IndexDefs().Add("DescIndex", "Name", ixDescending);
        t.CreateTable();
    }
    void CreateFiles() { CreateFiles(m_Db); }

    void AddFile(TTable& t, const std::string& path, int location, const std::string& name = "") {
        t.Append();
        t.FieldByName("Path")->SetAsString(path);
        t.FieldByName("Location")->SetAsInteger(location);
        if (!name.empty())
            t.FieldByName("Name")->SetAsString(name);
        t.Post();
    }

    // Walks t from First and collects field's text.
    static std::vector<std::string> Walk(TTable& t, const std::string& field) {
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(field)->AsString());
        return out;
    }

    std::string m_Folder;
    TDatabase m_Db;
};
