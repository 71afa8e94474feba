#pragma once
// A small media database kind for the database-class tests and their peer: the
// music file and folder tables, its own version string and version file, and
// browse operations that only report which of them ran.

#include <string>

#include "MediaLibrary/DatabaseClass.h"
#include "MediaLibrary/MusicTables.h"

class TTestDatabase : public TDatabaseClass {
public:
    static constexpr const char* Version = "KivTestDb 1.0";
    static constexpr const char* VersionFile = "TestDbVersion.txt";

    using TDatabaseClass::TDatabaseClass;

    TMediaTable* Files = nullptr;
    TMediaTable* Folders = nullptr;
    // The browse operation that answered last, and the Extra it was given.
    std::string LastCall;
    int32_t LastExtra = -1;
    // The version this object calls its own (tests of other versions).
    std::string OwnVersion = Version;

    void GetVersionString(std::string& s) const override { s = OwnVersion; }
    void GetVersionFileName(std::string& s) const override { s = VersionFile; }

    void CreateTables() override {
        for (const TMediaTableEntry& entry : MusicDatabaseTables()) {
            if (std::string(entry.TableName) == "Musicfiles")
                Files = AddTable(entry.Make(&Engine()));
            else if (std::string(entry.TableName) == "MusicFolders")
                Folders = AddTable(entry.Make(&Engine()));
        }
    }
    void FreeTables() override {
        Files = Folders = nullptr;
        TDatabaseClass::FreeTables();
    }
    void CreateTableFiles() override {
        Files->CreateTableFile();
        Folders->CreateTableFile();
    }

    // Adds count file rows named <prefix><n> in one transaction.
    void AddRows(const std::string& prefix, int count) {
        Files->Open();
        Engine().StartTransaction();
        for (int i = 0; i < count; ++i) {
            Files->Insert();
            Files->FieldByName("FilePath")->SetAsString("C:\\Music\\" + prefix + std::to_string(i) + ".mp3");
            Files->FieldByName("FileName")->SetAsString(prefix + std::to_string(i));
            Files->Post();
        }
        Engine().Commit();
        Files->Close();
    }
    int RowCount() {
        Files->Open();
        int count = Files->RecordCount();
        Files->Close();
        return count;
    }

    int32_t AddFile(const TMusicFileItem&) override { return 0; }
    void RemoveFile(int32_t, TFavoriteEntries) override {}
    void UpdateFile(const TMusicFileRecord&, const TMusicFileItem&) override {}
    void GetViewName(int32_t viewId, std::string& name) override { name = "view " + std::to_string(viewId); }
    void GetGroupName(const TDbId& id, std::string& name) override {
        name = "group " + std::to_string(id.GroupId);
    }
    void GetFileName(const TDbId& id, std::string& name) override {
        name = "file " + std::to_string(id.FileId);
    }
    bool GetViewList(TDbIdList& list) override { return Answer("GetViewList", list, -1); }
    bool GetGroupList(const TDbId&, TDbIdList& list) override { return Answer("GetGroupList", list, -1); }
    bool GetGroupListEx(const TDbId&, TDbIdList& list, int32_t extra) override {
        return Answer("GetGroupListEx", list, extra);
    }
    bool GetFileList(const TDbId&, TDbIdList& list) override { return Answer("GetFileList", list, -1); }
    bool GetFileListEx(const TDbId&, TDbIdList& list) override { return Answer("GetFileListEx", list, -1); }
    bool GetGroupFileListEx(const TDbId&, TDbIdList& list, int32_t extra) override {
        return Answer("GetGroupFileListEx", list, extra);
    }
    bool GetFileEntry(const TDbId&, TDbIdList& list) override { return Answer("GetFileEntry", list, -1); }
    void HideEntries(TDbIdList&) override {}
    void UnhideEntries(TDbIdList&) override {}
    bool IsEntryHidden(const TDbId&) override { return false; }
    bool ResolveFileId(const TDbId&, int32_t&) override { return false; }
    bool ResolveFileIdOf(int32_t, int32_t, int32_t&) override { return false; }
    bool MakeFileDbId(int32_t, int32_t, TDbId&) override { return false; }
    void FindNearestEntry(const TDbId&, const TDbId&, TDbId&) override {}
    int GetFileCount() override { return 0; }

private:
    bool Answer(const char* call, TDbIdList& list, int32_t extra) {
        LastCall = call;
        LastExtra = extra;
        list.AddItem(1, 1, 1, call, "", 0, 0);
        return true;
    }
};
