#include "Browser/Form/RandomPlay.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "KivMediaCommunication/KivException.h"
#include "MediaLibrary/PlayerClass.h"

TSeededRandom::TSeededRandom() : m_Engine(std::random_device{}()) {}

int32_t TSeededRandom::Random(int32_t count) {
    if (count <= 1)
        return 0;
    return std::uniform_int_distribution<int32_t>(0, count - 1)(m_Engine);
}

TRandomPlay::TRandomPlay(TAbstractPlayerClass* player, std::unique_ptr<TRandomSource> random)
    : Player(player), m_Random(std::move(random)) {
    if (!Player)
        throw EKivFatal(std::string("Player = nil"));
    if (!m_Random)
        m_Random = std::make_unique<TSeededRandom>();
    PreviousIndex = -1;
    KeepHistoryOnce = true;
    SetFlag(0);
    Reset(TRandomReset::ForgetView);
}

TRandomPlay::~TRandomPlay() = default;

void TRandomPlay::NextItem(const TDbId&, TDbId& next) {
    next.Clear();
}

void TRandomPlay::Refill() {
    AllFiles.Clear();
    AllGroups.Clear();
    if (KeepHistoryOnce) {
        KeepHistoryOnce = false;
    } else {
        FileHistory.Clear();
        GroupHistory.Clear();
    }
    Player->GetChildren(TDbId(ViewId, -1, -1), AllGroups);
    TDbIdList files;
    for (int i = 0; i < AllGroups.Count(); ++i) {
        Player->GetChildren(AllGroups[i], files);
        for (int j = 0; j < files.Count(); ++j) AllFiles.Add(files[j]);
    }
    GroupHistoryLimit = std::min(AllGroups.Count() / 2, MaxGroupHistory);
    FileHistoryLimit = std::min(AllFiles.Count() / 2, MaxFileHistory);
}

void TRandomPlay::Reset(TRandomReset reset) {
    PlayedFiles.Clear();
    PreviousIndex = CurrentIndex;
    if (reset == TRandomReset::ForgetView)
        CurrentIndex = -1;
}

void TRandomPlay::MarkPlayed(const TDbId& dbId) {
    if (Mode == HistoryMode)
        RememberPlayed(dbId);
    else if (PlayedFiles.IndexOfFileId(dbId.FileId) < 0)
        PlayedFiles.Add(dbId);
}

namespace {

// Moves entry to the newest end of history when index (its match) is set;
// else appends it after dropping the oldest entries down to below limit. A
// history whose limit fell (the first Refill keeps it) shrinks here, and a
// limit of 0 or less keeps none.
void Remember(TDbIdList& history, int index, const TDbId& entry, int32_t limit) {
    if (index >= 0) {
        history.Delete(index);
        history.Add(entry);
        return;
    }
    while (history.Count() > 0 && history.Count() >= limit) history.Delete(0);
    if (limit > 0)
        history.Add(entry);
}

}  // namespace

void TRandomPlay::RememberPlayed(const TDbId& dbId) {
    Remember(FileHistory, FileHistory.IndexOfFileId(dbId.FileId), dbId, FileHistoryLimit);
    const TDbId group(dbId.ViewId, dbId.GroupId, -1);
    Remember(GroupHistory, GroupHistory.IndexOfGroupId(dbId.GroupId), group, GroupHistoryLimit);
}

int32_t TRandomPlay::Draw(int32_t count) {
    return std::clamp(m_Random->Random(count), 0, count - 1);
}

void TRandomPlay::CarryCycleTo(int32_t viewId) {
    try {
        const TDbId view(viewId, -1, -1);
        TDbIdList kept;
        for (int i = 0; i < PlayedFiles.Count(); ++i) {
            TDbId counterpart;
            Player->FindNearestEntry(PlayedFiles[i], view, counterpart);
            if (counterpart.IsFile())
                kept.Add(counterpart);
        }
        PlayedFiles = std::move(kept);
    } catch (const std::exception&) {
        // A cycle that cannot be carried over starts afresh; the pick goes on.
        PlayedFiles.Clear();
    }
}

TDbId TRandomPlay::PickRandomEntry(const TDbId& entry, TRandomScope scope) {
    if (KeepHistoryOnce) {
        CurrentIndex = -1;
        PreviousIndex = -1;
    }
    if (CurrentIndex == -1 || CurrentIndex != entry.ViewId) {
        CurrentIndex = entry.ViewId;
        if (scope == TRandomScope::WholeCollection) {
            if (PreviousIndex == -1 || PreviousIndex != entry.ViewId) {
                // The collection drawn from is the current entry's view.
                ViewId = entry.ViewId;
                Refill();
            }
            PreviousIndex = entry.ViewId;
        } else if (PlayedFiles.Count() > 0) {
            CarryCycleTo(entry.ViewId);
        }
    }
    if (scope == TRandomScope::WholeCollection && AllFiles.Count() > 0)
        return DrawFromCollection(entry);
    return DrawFromGroup(entry, scope);
}

TDbId TRandomPlay::DrawFromCollection(const TDbId& entry) {
    if (GroupHistoryLimit == 0)
        GroupHistory.Clear();
    if (FileHistoryLimit == 0)
        FileHistory.Clear();
    const int32_t count = AllFiles.Count();
    int32_t firstFree = -1;
    int32_t index = 0;
    bool accepted = false;
    int draws = 0;
    while (draws < MaxDraws && !accepted) {
        ++draws;
        index = Draw(count);
        if (FileHistory.IndexOfFileId(AllFiles[index].FileId) >= 0)
            continue;
        if (firstFree == -1)
            firstFree = index;
        accepted = GroupHistory.IndexOfGroupId(AllFiles[index].GroupId) < 0;
    }
    if (!accepted && firstFree != -1)
        index = firstFree;
    // A pick that needed every draw may have landed on the current file
    // again: its neighbour plays instead.
    if (draws == MaxDraws && AllFiles[index].FileId == entry.FileId) {
        if (index < count - 1)
            ++index;
        else if (index > 0)
            --index;
    }
    return AllFiles[index];
}

TDbId TRandomPlay::DrawFromGroup(const TDbId& entry, TRandomScope scope) {
    TDbIdList files;
    Player->GetChildren(TDbId(entry.ViewId, entry.GroupId, -1), files);
    const int32_t count = files.Count();
    if (count == 0)
        return entry;
    int32_t avoid = -1;
    if (scope == TRandomScope::Group && count == PlayedFiles.Count()) {
        // The cycle is complete: it restarts, but not with the file picked last.
        if (PlayedFiles.Count() > 0)
            avoid = files.IndexOfFileId(PlayedFiles[PlayedFiles.Count() - 1].FileId);
        PlayedFiles.Clear();
    }
    int32_t index = 0;
    for (int draw = 0; draw < MaxDraws; ++draw) {
        index = Draw(count);
        if (index != avoid && PlayedFiles.IndexOfFileId(files[index].FileId) < 0)
            break;
    }
    if (PlayedFiles.IndexOfFileId(files[index].FileId) < 0)
        PlayedFiles.Add(files[index]);
    return files[index];
}
