#pragma once
// Two work queues of the extended browser form.
//
// TFavoriteUpdateQueue: favourite entries waiting to be brought up to date.
//
// TDragNDropJobQueue: the drops waiting to be searched, first job first. A job
// keeps the dropped files and folders and one group per distinct folder name
// (a file's containing folder, a dropped folder's own name, compared without
// case); the search's results are put into the groups (FillJobGroups), and
// the form makes one favourite list per group.
//
// Paths are the suite's ("C:\A\B\x.jpg"). Ownership: each queue owns its
// items; a job handed out stays valid until FreeJob or Clear. The model passed
// to FillJobGroups is not owned. Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/DbId.h"
#include "Platform/Classes/Object.h"

class TFavoriteUpdateQueue : public TObject {
public:
    void Add(const TDbId& dbId) { m_Items.push_back(dbId); }
    // The entry at index. Outside 0..Count-1 the three ids of dbId become -1
    // and its other fields stay.
    void GetItem(int index, TDbId& dbId) const;
    void Delete(int index);
    void Clear() { m_Items.clear(); }
    int Count() const { return static_cast<int>(m_Items.size()); }

private:
    std::vector<TDbId> m_Items;
};

// One folder group of a drop.
struct TDragNDropGroup {
    std::string Name;
    // The favourite list made for the group; the root id until then.
    TDbId DbId;
    // The entries the search found for the group.
    TDbIdList DbIds;
};

struct TDragNDropJob {
    std::vector<std::unique_ptr<TDragNDropGroup>> Items;
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
    // Set when the job is made.
    bool Pending = true;
};

class TPlayerClassEx;

class TDragNDropJobQueue : public TObject {
public:
    // The view in which the model finds the entry of a file by its path (the
    // folders view, where every file has its row).
    static constexpr int32_t PathViewId = 1;

    ~TDragNDropJobQueue() override { Clear(); }

    // A new empty job at the end of the queue.
    TDragNDropJob* NewJob();
    // A new job holding copies of files and folders, with one group per
    // distinct folder name in the order met: the files' folders first, then
    // the folders'.
    TDragNDropJob* AddJob(const std::vector<std::string>& files, const std::vector<std::string>& folders);
    // Puts what the search of job found into its groups, making groups as
    // AddJob does: each file of files goes to its folder's group, and to each
    // folder's group every file that player knows below that folder (whole
    // path components). Paths the model does not know add nothing. Nothing
    // without a player or for a job that is not in this queue.
    void FillJobGroups(TPlayerClassEx* player, TDragNDropJob* job, const std::vector<std::string>& folders,
                       const std::vector<std::string>& files);
    // Frees job with its groups when it is in the queue; false otherwise.
    bool FreeJob(TDragNDropJob* job);
    // Frees every job, the last first.
    void Clear();

    int Count() const { return static_cast<int>(m_Jobs.size()); }
    TDragNDropJob* Job(int index) const { return m_Jobs.at(static_cast<size_t>(index)).get(); }
    bool Contains(const TDragNDropJob* job) const;

    // The index of the group named name (without case); -1 when none.
    static int FindGroup(const std::vector<std::unique_ptr<TDragNDropGroup>>& items, const std::string& name);
    // The name of the folder holding the file ("C:\A\B\x.jpg" gives "B"); a
    // path without "\" is its own name.
    static std::string FolderNameOfFile(const std::string& path);
    // The folder's own name ("C:\A\B\" and "C:\A\B" give "B"); the path itself
    // when that is empty.
    static std::string FolderName(const std::string& path);

private:
    // The group named name, made (root id, no entries) when missing.
    static TDragNDropGroup& GroupNamed(TDragNDropJob& job, const std::string& name);

    std::vector<std::unique_ptr<TDragNDropJob>> m_Jobs;
};
