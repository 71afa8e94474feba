#pragma once
// The model of the extended form's deletion and copy tests: the fake model
// with the file operations that the real model answers from its database
// (file paths, row deletion, the favourites kept on the media drive, the
// linked pairs, the database update after copies) answered from the fake
// collection and recorded.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "FakePlayerModel.h"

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
    bool IsDeleted(const TDbId& id) const {
        return m_Deleted.count({id.ViewId, id.GroupId, id.FileId}) != 0;
    }
    std::set<std::tuple<int32_t, int32_t, int32_t>> m_Deleted;
};
