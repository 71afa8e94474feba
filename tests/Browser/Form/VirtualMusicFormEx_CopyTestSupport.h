#pragma once
// The extended form's deletion and copy tests: a test program's form and a
// model that answers the file operations the real model takes from its
// database (file paths, row deletion, the favourites kept on the media drive,
// the linked pairs, the database update after copies) from the fake
// collection, recording them.

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Browser/Form/VirtualMusicFormEx.h"
#include "FakePlayerModel.h"
#include "TestBrowserForm.h"

class TFileOpsModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;

    // Favourite files on the media drive (RefreshFavoriteTypes).
    TDbIdList DriveFavorites;
    // What ApplyFileCopyQueue was handed, one entry per call.
    std::vector<std::vector<std::string>> Applied;
    int Validations = 0;

    bool GetChildren(const TDbId& dbId, TDbIdList& list) override {
        if (!TFakePlayerModel::GetChildren(dbId, list))
            return false;
        for (int i = list.Count() - 1; i >= 0; --i)
            if (IsDeleted(list[i]))
                list.Delete(i);
        return true;
    }
    void GetFilePaths(const TDbId& dbId, TStrings& list) override {
        std::string path;
        if (dbId.IsFile()) {
            GetFilePath(dbId, path);
            list.Add(path);
            return;
        }
        TDbIdList files;
        GetChildren(dbId, files);
        for (int i = 0; i < files.Count(); ++i) {
            GetFilePath(files[i], path);
            list.Add(path);
        }
    }
    void DeleteFiles(const TDbIdList& list) override {
        std::string text;
        for (int i = 0; i < list.Count(); ++i) {
            m_Deleted.insert({list[i].ViewId, list[i].GroupId, list[i].FileId});
            text += (text.empty() ? "" : " ") + std::to_string(list[i].FileId);
        }
        Calls.push_back("DeleteFiles " + text);
    }
    void RefreshFavoriteTypes(TDbIdList& list) override {
        list.Clear();
        for (int i = 0; i < DriveFavorites.Count(); ++i) list.Add(DriveFavorites[i]);
    }
    void ValidateFavorites(bool) override { ++Validations; }
    TSyncFilePairList GetSyncFilePairs() override { return SyncPairs; }
    void ApplyFileCopyQueue(TFileCopyQueue& queue, int count) override {
        std::vector<std::string> lines;
        for (int i = 0; i < count && i < queue.Count(); ++i) lines.push_back(queue.Strings(i));
        Applied.push_back(lines);
    }

private:
    bool IsDeleted(const TDbId& id) const { return m_Deleted.count({id.ViewId, id.GroupId, id.FileId}) != 0; }
    std::set<std::tuple<int32_t, int32_t, int32_t>> m_Deleted;
};

// The extended form as a test program: the abstract operations supplied, the
// plain panes and a state handler that allows everything, the test's model;
// the hooks of the deletion recorded in Calls.
class TFileOpsForm : public TVirtualMusicFormEx {
public:
    TFileOpsForm(TComponent* owner, TPlayerClassRef player)
        : TVirtualMusicFormEx(owner), m_Model(std::move(player)) {}
    ~TFileOpsForm() override {
        if (Destroyed)
            *Destroyed = true;
    }

    std::vector<std::string> Calls;
    bool* Destroyed = nullptr;
    // Runs inside BeforeDelete (after the deletion's message pump).
    std::function<void()> OnBeforeDelete;

    int32_t GetViewModeForRoot(int32_t kind) override { return kind >= 0 && kind < 6 ? kind : 0; }
    void LoadRootCategories(TMusicListViewEx*) override {}
    void InitializeRoot() override {
        for (int32_t i = 0; i < 6; ++i) m_RootCategories[static_cast<size_t>(i)].Make(i % 2 + 1, -1, -1, 0);
    }
    bool CanStepOut() override { return false; }
    // The form opens without playing: each test puts its own current entry.
    void StartPlayingIfIdle() override { Calls.push_back("StartPlayingIfIdle"); }
    void FlushFavoriteUpdates() override { Calls.push_back("FlushFavoriteUpdates"); }
    void BeforeDelete(const TDbIdList& entries) override {
        Calls.push_back("BeforeDelete " + std::to_string(entries.Count()));
        if (OnBeforeDelete)
            OnBeforeDelete();
    }
    void CurrentEntryDeleting(const TDbId& entry) override {
        Calls.push_back("CurrentEntryDeleting " + std::to_string(entry.FileId));
    }
    void CurrentEntryDeleted(const TDbId& entry) override {
        Calls.push_back("CurrentEntryDeleted " + std::to_string(entry.FileId));
    }
    void CreateStateHandler(const TStateHandlerClass&) override {
        TVirtualMusicFormEx::CreateStateHandler([] { return new TAllowAllStateHandler(); });
    }
    void CreateListViewA(const TListPaneClass&) override {
        TVirtualMusicFormEx::CreateListViewA(
            [](TKivObjects* objects) { return new TTestBrowserPane(objects); });
    }
    void CreateListViewB(const TListPaneClass&) override {
        TVirtualMusicFormEx::CreateListViewB(
            [](TKivObjects* objects) { return new TTestBrowserPane(objects); });
    }
    void CreatePlayer(const TPlayerClassRef&) override { TVirtualMusicFormEx::CreatePlayer(m_Model); }

    TDbId& CurrentPosition() { return m_CurrentPosition; }
    TDbId& CurrentGroup() { return m_CurrentGroup; }
    void SetAnimations(bool on) { m_AnimationsEnabled = on; }
    void SetActive(TMusicListView* list) { m_ActiveListView = list; }
    TDbIdList& GroupEntries() { return m_GroupEntries; }

private:
    TPlayerClassRef m_Model;
};
