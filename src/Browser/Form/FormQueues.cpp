#include "Browser/Form/FormQueues.h"

#include <algorithm>

#include "MediaLibrary/PlayerClassEx.h"
#include "Platform/Text/TextUtils.h"

void TFavoriteUpdateQueue::GetItem(int index, TDbId& dbId) const {
    if (index < 0 || index >= Count()) {
        dbId.ViewId = -1;
        dbId.GroupId = -1;
        dbId.FileId = -1;
        return;
    }
    dbId = m_Items[static_cast<size_t>(index)];
}

void TFavoriteUpdateQueue::Delete(int index) {
    if (index >= 0 && index < Count())
        m_Items.erase(m_Items.begin() + index);
}

TDragNDropJob* TDragNDropJobQueue::NewJob() {
    m_Jobs.push_back(std::make_unique<TDragNDropJob>());
    return m_Jobs.back().get();
}

TDragNDropJob* TDragNDropJobQueue::AddJob(const std::vector<std::string>& files,
                                          const std::vector<std::string>& folders) {
    TDragNDropJob* job = NewJob();
    job->Files = files;
    job->Folders = folders;
    for (const std::string& file : files) GroupNamed(*job, FolderNameOfFile(file));
    for (const std::string& folder : folders) GroupNamed(*job, FolderName(folder));
    return job;
}

void TDragNDropJobQueue::FillJobGroups(TPlayerClassEx* player, TDragNDropJob* job,
                                       const std::vector<std::string>& folders,
                                       const std::vector<std::string>& files) {
    if (!player || !job || !Contains(job))
        return;
    // A path the model does not know answers the root id, which no list can
    // take; a file dropped together with its folder is found twice, and goes
    // into the group's list once.
    auto addPath = [&](TDragNDropGroup& group, const std::string& path) {
        TDbId dbId;
        player->GetDbIdOfPath(path, PathViewId, dbId);
        if (dbId.IsFile() && group.DbIds.IndexOf(dbId, false) < 0)
            group.DbIds.Add(dbId);
    };
    for (const std::string& file : files) addPath(GroupNamed(*job, FolderNameOfFile(file)), file);
    std::vector<std::string> below;
    for (const std::string& folder : folders) {
        TDragNDropGroup& group = GroupNamed(*job, FolderName(folder));
        below.clear();
        player->GetFilePathsUnder(folder, below, TTableLock::Locked);
        for (const std::string& path : below) addPath(group, path);
    }
}

bool TDragNDropJobQueue::FreeJob(TDragNDropJob* job) {
    auto it = std::find_if(m_Jobs.begin(), m_Jobs.end(), [job](const auto& j) { return j.get() == job; });
    if (it == m_Jobs.end())
        return false;
    m_Jobs.erase(it);
    return true;
}

void TDragNDropJobQueue::Clear() {
    while (!m_Jobs.empty()) m_Jobs.pop_back();
}

bool TDragNDropJobQueue::Contains(const TDragNDropJob* job) const {
    return std::any_of(m_Jobs.begin(), m_Jobs.end(), [job](const auto& j) { return j.get() == job; });
}

int TDragNDropJobQueue::FindGroup(const std::vector<std::unique_ptr<TDragNDropGroup>>& items,
                                  const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (AnsiSameText(items[i]->Name, name))
            return static_cast<int>(i);
    return -1;
}

std::string TDragNDropJobQueue::FolderNameOfFile(const std::string& path) {
    const size_t last = path.rfind('\\');
    if (last == std::string::npos)
        return path;
    const std::string folder = path.substr(0, last);
    const size_t inner = folder.rfind('\\');
    return inner == std::string::npos ? folder : folder.substr(inner + 1);
}

std::string TDragNDropJobQueue::FolderName(const std::string& path) {
    std::string folder = path;
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    const size_t last = folder.rfind('\\');
    if (last != std::string::npos)
        folder = folder.substr(last + 1);
    return folder.empty() ? path : folder;
}

TDragNDropGroup& TDragNDropJobQueue::GroupNamed(TDragNDropJob& job, const std::string& name) {
    const int index = FindGroup(job.Items, name);
    if (index >= 0)
        return *job.Items[static_cast<size_t>(index)];
    auto group = std::make_unique<TDragNDropGroup>();
    group->Name = name;
    job.Items.push_back(std::move(group));
    return *job.Items.back();
}
