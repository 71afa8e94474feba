#pragma once
// A small collection model for the tests: it fills the slots the concrete
// browser classes fill (the favourites property "PhotoFavorites", the data
// folder, last played, playing), attaches the model's timer to a message
// window of its own, and records the database calls whose order the tests
// check. Built with TPlayerClass::Create<TTestPlayer>(database, dataFolder).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "PhotoFixture.h"
#include "Platform/Messaging/Messaging.h"

class TTestPlayer : public TPlayerClass {
public:
    static constexpr const char* FavoritesProperty = "PhotoFavorites";

    TTestPlayer(TDatabaseWithFavorites* database, std::string dataFolder)
        : TPlayerClass(nullptr), m_DataFolder(std::move(dataFolder)) {
        m_Window.Open();
        m_Window.OnMessage = TKivMessageEvent::Bind(&Timer(), &TKivTimer::WndProc);
        Timer().SetHandle(m_Window.GetHandle());
        SetDatabase(database);
    }
    ~TTestPlayer() override { Timer().SetHandle(0); }

    void LoadLastPlayed() override {}
    void SaveLastPlayed() override {}
    void PlayEntry(const TDbId& dbId) override { Played.push_back(dbId.FileId); }
    bool IsVideoEntry(const TDbId&) override { return false; }
    void GetDataFolder(std::string& folder) override { folder = m_DataFolder; }
    void GetFavoritesPropertyName(std::string& name) override { name = FavoritesProperty; }
    void UnnamedSlot60(const TDbId& after, TDbId& newList) override {
        CreateFavorite(after, "Favorites", newList);
    }

    // A removal of the oldest colour-list entry that keeps failing, counted.
    bool DeleteFirstEntry(const TDbId& list) override {
        if (!FailOldestRemoval)
            return TPlayerClass::DeleteFirstEntry(list);
        ++FailedRemovals;
        return false;
    }

    bool FailOldestRemoval = false;
    int FailedRemovals = 0;
    std::vector<int32_t> Played;

private:
    std::string m_DataFolder;
    TKivMessageWindow m_Window;
};

// The photo test kind that records the calls the model makes on a change of
// the share: the location filter and the applies of the centre's favourites.
class TRecordingPhotoDatabase : public TPhotoTestDatabase {
public:
    using TPhotoTestDatabase::TPhotoTestDatabase;

    void LoadLocationFilter(bool showDeviceFiles) override {
        Calls.push_back(std::string("filter") + (showDeviceFiles ? "1" : "0"));
        TPhotoTestDatabase::LoadLocationFilter(showDeviceFiles);
    }
    void ApplyDeviceFavorites(TStream& stream) override {
        Calls.push_back("apply");
        TPhotoTestDatabase::ApplyDeviceFavorites(stream);
    }

    std::vector<std::string> Calls;
};

// A model over a fresh photo test database in C:\db\photo\; the share's root
// is E:\zq-share\ (made by MakeShareRoot or the stand-in centre).
class PlayerClassTest : public PhotoDatabaseTest, public TObject {
protected:
    struct TFreeModel {
        void operator()(TTestPlayer* model) const { TObject::Free(model); }
    };
    using TModelPtr = std::unique_ptr<TTestPlayer, TFreeModel>;
    struct TFreeRecording {
        void operator()(TRecordingPhotoDatabase* db) const { TObject::Free(db); }
    };

    void SetUp() override {
        PhotoDatabaseTest::SetUp();
        m_ShareRoot = DriveE() + "/zq-share";
    }
    void TearDown() override {
        m_Model.reset();
        SetDebugSink({});
        PhotoDatabaseTest::TearDown();
    }

    void MakeShareRoot() { std::filesystem::create_directories(m_ShareRoot); }
    TModelPtr MakeModel(TDatabaseWithFavorites* database) {
        return TModelPtr(TPlayerClass::Create<TTestPlayer>(database, std::string("C:\\data\\")));
    }
    // A file row with a name, as the browser hands files over.
    TDbId File(const std::string& name) {
        const int32_t id = m_Db->AddFileRow("C:\\pics\\" + name);
        TDbId file(TPhotoTestDatabase::FolderViewId, 1, id);
        file.SetName(name);
        return file;
    }
    static TDbIdList ListOf(std::initializer_list<TDbId> ids) {
        TDbIdList list;
        for (const TDbId& id : ids) list.Add(id);
        return list;
    }
    // The lists' names and entries' paths (the stored order), as one line each.
    std::vector<std::string> Lists() { return Snapshot(*m_Db); }
    bool EditorsFreed() { return m_Db->MastersEditor() == nullptr && m_Db->DetailsEditorCount() == 0; }
    // Every debug line that holds part.
    int DebugLines(const std::string& part) {
        std::lock_guard<std::mutex> lock(m_DebugLock);
        int n = 0;
        for (const std::string& line : m_Debug)
            if (line.find(part) != std::string::npos)
                ++n;
        return n;
    }
    // Debug lines come from the channel's worker thread too.
    void CaptureDebugLines() {
        SetDebugSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_DebugLock);
            m_Debug.push_back(line);
        });
    }

    std::string m_ShareRoot;
    TModelPtr m_Model;
    std::mutex m_DebugLock;
    std::vector<std::string> m_Debug;
};
