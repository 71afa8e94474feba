// The extended form's list side, headless over the file-operations model: the
// entries waiting in the copy queue collected before every list load, the
// open group taken after a load, the view-mode refresh of open groups whose
// size changed, and the editing view's changed files re-located in the lists.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "MediaLibrary/FileCopyManager.h"
#include "Platform/System/Clock.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Headless.h"
#include "VirtualMusicFormEx_CopyTestSupport.h"

namespace {

// The model's database answers the form asks for here, from the fake
// collection: the groups of queued paths, a group's entry count, the file
// entry of a file id, and the changed files applied.
class TListsModel : public TFileOpsModel {
public:
    using TFileOpsModel::TFileOpsModel;

    int GroupsOfPathsAsked = 0;
    std::map<std::pair<int32_t, int32_t>, int32_t> EntrySizes;  // (view, group) -> size
    std::set<int32_t> UnresolvedIds;
    std::vector<std::string> ChangedPaths;

    void GetGroupsOfPaths(const TDbId& viewDbId, const TStrings& paths, TDbIdList& groups) override {
        ++GroupsOfPathsAsked;
        TDbIdList rows;
        GetChildren(TDbId(viewDbId.ViewId, -1, -1), rows);
        for (int g = 0; g < rows.Count(); ++g) {
            TDbIdList files;
            GetChildren(rows[g], files);
            std::string path;
            for (int f = 0; f < files.Count(); ++f) {
                GetFilePath(files[f], path);
                if (paths.IndexOf(path) >= 0) {
                    groups.Add(rows[g]);
                    break;
                }
            }
        }
    }
    int32_t GetEntrySize(const TDbId& dbId) override {
        auto found = EntrySizes.find({dbId.ViewId, dbId.GroupId});
        return found == EntrySizes.end() ? 0 : found->second;
    }
    bool ResolveFileIdOf(int32_t id, int32_t viewId, int32_t& fileId) override {
        if (UnresolvedIds.count(id) != 0)
            return false;
        return TFileOpsModel::ResolveFileIdOf(id, viewId, fileId);
    }
    void MakeFileDbId(int32_t fileId, int32_t viewId, TDbId& dbId) override {
        dbId.Clear();
        TDbIdList rows;
        GetChildren(TDbId(viewId, -1, -1), rows);
        for (int g = 0; g < rows.Count(); ++g) {
            TDbIdList files;
            GetChildren(rows[g], files);
            for (int f = 0; f < files.Count(); ++f)
                if (files[f].FileId == fileId)
                    dbId = files[f];
        }
    }
    void ApplyChangedFiles(const std::vector<std::string>& paths) override {
        ChangedPaths.insert(ChangedPaths.end(), paths.begin(), paths.end());
    }
};

// Records how many pending entries every row's set-up saw.
class TListsForm : public TFileOpsForm {
public:
    using TFileOpsForm::TFileOpsForm;
    std::vector<int32_t> PendingSeenByRows;
    void InitListItem(TMusicListViewItem* item, const TDbIdList& entries, int32_t index,
                      uint8_t kind) override {
        PendingSeenByRows.push_back(PendingIds().Count());
        TFileOpsForm::InitListItem(item, entries, index, kind);
    }
    using TVirtualMusicFormEx::AddToCopyQueue;
    using TVirtualMusicFormEx::ResetCopyQueue;
};

std::string PathOf(int32_t viewId, int32_t groupId, int32_t fileId) {
    return "C:\\Media\\V" + std::to_string(viewId) + "\\G" + std::to_string(groupId) + "\\F" +
           std::to_string(fileId) + ".jpg";
}

std::vector<int32_t> GroupIds(const TDbIdList& list) {
    std::vector<int32_t> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list[i].GroupId);
    return ids;
}

class VirtualMusicFormExListsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::RuntimeSubDir("msg");
        Platform::Windowing::SetBackend(&m_Backend);
        InitializeApplicationGlobal({});
        SetTVMode(false);
        SetProductType(2);
    }
    void TearDown() override {
        if (m_Form)
            TObject::Free(m_Form);
        Platform::Windowing::PumpMessages();
        Application().ResetTerminated();
        Platform::Windowing::SetBackend(nullptr);
        SetProductType(3);
        KivTest::TearDown();
    }

    // Views 1 and 3 (the second root category shows view 2): groups
    // 1..groups of filesPerGroup files each; file ids run through a view,
    // and a file has the same id in both views.
    void Build(int32_t groups, int32_t filesPerGroup) {
        TListsModel** model = &m_Model;
        auto player = [model, groups, filesPerGroup](TComponent*) -> TPlayerClass* {
            auto* made = TPlayerClass::Create<TListsModel>(nullptr);
            for (int32_t view : {1, 3}) {
                made->AddView(view, "View " + std::to_string(view));
                int32_t fileId = 0;
                for (int32_t g = 1; g <= groups; ++g) {
                    made->AddGroup(view, g, "Group " + std::to_string(g));
                    for (int32_t f = 0; f < filesPerGroup; ++f) {
                        ++fileId;
                        made->AddFile(view, g, fileId, "F" + std::to_string(fileId), PathOf(view, g, fileId));
                    }
                }
            }
            *model = made;
            return made;
        };
        m_Form = TForm::Create<TListsForm>(nullptr, player);
        m_Form->SetAnimations(false);
        m_Form->ListViewA()->SetBounds(0, 0, 300, 480);
        m_Form->ListViewB()->SetBounds(300, 0, 300, 480);
        ListA()->ContentDbId = TDbId(1, -1, -1);
        ListB()->ContentDbId = TDbId(3, -1, -1);
        m_Form->LoadAlbums(ListA(), TLoadProgress::Hidden);
        m_Form->LoadAlbums(ListB(), TLoadProgress::Hidden);
        m_Form->SetActive(ListA());
    }
    TMusicListView* ListA() const { return m_Form->ListViewA()->List(); }
    TMusicListView* ListB() const { return m_Form->ListViewB()->List(); }
    TMusicListViewItem* Row(TMusicListView* list, int32_t viewId, int32_t groupId) const {
        const int32_t index = list->IndexOfDbId(TDbId(viewId, groupId, -1));
        return index >= 0 ? list->GetItem(index) : nullptr;
    }
    // Loads and opens a group row of list.
    TMusicListViewItem* Open(TMusicListView* list, int32_t viewId, int32_t groupId) {
        TMusicListViewItem* row = Row(list, viewId, groupId);
        m_Form->RefreshListView(row);
        row->Expand(EScrollMotion::Jump);
        return row;
    }

    Platform::Windowing::THeadlessBackend m_Backend;
    Platform::TScopedFakeClock m_Clock;
    TListsForm* m_Form = nullptr;
    TListsModel* m_Model = nullptr;
};

TEST_F(VirtualMusicFormExListsTest, EveryLoadCollectsTheGroupsWaitingInTheCopyQueueBeforeItsRows) {
    Build(4, 2);
    struct TCase {
        const char* Name;
        std::vector<std::string> Queued;  // after the placeholder; empty: the idle queue
        bool ChangeListB;                 // else a load of list A
        std::vector<int32_t> Pending;
        bool ModelAsked;
    };
    const std::vector<TCase> cases = {
        {"idle queue", {}, false, {}, false},
        {"files of two groups", {PathOf(1, 3, 5), PathOf(1, 1, 2), PathOf(1, 3, 6)}, false, {1, 3}, true},
        {"another view's file", {PathOf(3, 2, 3)}, false, {}, true},
        {"the change of list B", {PathOf(1, 1, 1), PathOf(3, 4, 8)}, true, {4}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Form->ResetCopyQueue();
        for (const std::string& path : c.Queued) m_Form->AddToCopyQueue(path, fcoCopy);
        m_Model->GroupsOfPathsAsked = 0;
        m_Form->PendingSeenByRows.clear();
        // Entries of an earlier load never stay behind.
        m_Form->AddToCopyQueue(PathOf(1, 2, 4), fcoCopy);
        m_Form->LoadAlbums(ListA(), TLoadProgress::Hidden);
        m_Form->CopyQueue().Delete(m_Form->CopyQueue().GetCount() - 1);
        m_Model->GroupsOfPathsAsked = 0;
        m_Form->PendingSeenByRows.clear();

        if (c.ChangeListB) {
            // Rows are set up again only when they are new: list B starts over.
            ListB()->Clear();
            m_Form->ChangeList(m_Form->ListViewB(), nullptr);
        } else {
            ListA()->Clear();
            m_Form->LoadAlbums(ListA(), TLoadProgress::Hidden);
        }
        EXPECT_EQ(GroupIds(m_Form->PendingIds()), c.Pending);
        EXPECT_EQ(m_Model->GroupsOfPathsAsked != 0, c.ModelAsked);
        // The photo forms' row set-up reads the entries: they are in place
        // before the first row is made.
        ASSERT_FALSE(m_Form->PendingSeenByRows.empty());
        for (int32_t seen : m_Form->PendingSeenByRows)
            EXPECT_EQ(seen, static_cast<int32_t>(c.Pending.size()));
    }
}

TEST_F(VirtualMusicFormExListsTest, ALoadTakesTheActiveListsOpenGroupAsTheOpenGroupEntry) {
    Build(3, 2);
    EXPECT_FALSE(m_Form->OpenGroupEntry().IsGroup());
    // The current file's group is the active list's open group after a load.
    m_Form->CurrentPosition() = TDbId(1, 2, 3);
    m_Form->CurrentGroup() = TDbId(1, 2, -1);
    TMusicListViewItem* group = Open(ListA(), 1, 2);
    m_Form->PlayListItem(group->GetChild(0), TPlayItemChoice{.Mode = 0, .Follow = false, .Animate = false});
    ASSERT_EQ(ListA()->ActiveGroupItem, group);
    m_Form->LoadAlbums(ListA(), TLoadProgress::Hidden);
    EXPECT_EQ(m_Form->OpenGroupEntry().ViewId, 1);
    EXPECT_EQ(m_Form->OpenGroupEntry().GroupId, 2);
    EXPECT_EQ(m_Form->OpenGroupEntry().FileId, -1);

    // Loading the other list keeps the active list's group.
    m_Form->LoadAlbums(ListB(), TLoadProgress::Hidden);
    EXPECT_EQ(m_Form->OpenGroupEntry().GroupId, 2);
}

TEST_F(VirtualMusicFormExListsTest, ApplyViewModeRefreshesOnlyOpenGroupsOfListAWhoseSizeChanged) {
    Build(5, 3);
    // Group 1: open, the model counts 2 of its 3 rows -> refreshed.
    // Group 2: open, the model's count equals the rows -> left, though a file went.
    // Group 3: open, the model does not know the count (0) -> left.
    // Group 4: never opened -> left without children.
    // List B's open group 1: not list A's -> left.
    for (int32_t g : {1, 2, 3}) Open(ListA(), 1, g);
    Open(ListB(), 3, 1);
    TDbIdList gone;
    gone.Add(TDbId(1, 1, 1));
    gone.Add(TDbId(1, 2, 4));
    gone.Add(TDbId(1, 3, 7));
    gone.Add(TDbId(3, 1, 1));
    m_Model->DeleteFiles(gone);
    m_Model->EntrySizes = {{{1, 1}, 2}, {{1, 2}, 3}, {{1, 4}, 1}, {{3, 1}, 2}};

    m_Form->ApplyViewMode();

    struct TRow {
        TMusicListView* List;
        int32_t View;
        int32_t Group;
        int32_t Children;
    };
    const std::vector<TRow> rows = {
        {ListA(), 1, 1, 2}, {ListA(), 1, 2, 3}, {ListA(), 1, 3, 3}, {ListA(), 1, 4, 0}, {ListB(), 3, 1, 3},
    };
    for (const TRow& row : rows) {
        TMusicListViewItem* item = Row(row.List, row.View, row.Group);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetChildCount(), row.Children) << "view " << row.View << " group " << row.Group;
    }
    EXPECT_EQ(Row(ListA(), 1, 1)->GetChild(0)->DbId().FileId, 2);
}

TEST_F(VirtualMusicFormExListsTest, ChangedFilesRelocateTheCurrentEntryAndPlayTheirRowInTheOpenGroup) {
    const TDbId changed(1, 10, 29);
    struct TCase {
        const char* Name;
        TDbId Current;
        std::set<int32_t> Unresolved;
        TDbId After;  // the current entry afterwards
        bool Played;  // the changed file's row plays in its opened group, the row below centred
    };
    const std::vector<TCase> cases = {
        {"same file", TDbId(1, 10, 29), {}, TDbId(1, 10, 29), true},
        {"same group", TDbId(1, 10, 28), {}, TDbId(1, 10, 29), true},
        // The current file's id does not resolve: nothing more happens.
        {"unresolved", TDbId(1, 10, 28), {28}, TDbId(1, 10, 28), false},
        // Another group of the same view: the list fades and is left alone.
        {"other group", TDbId(1, 3, 8), {}, TDbId(1, 3, 8), false},
        // The same file shown outside any group: its entry is built again in
        // its group, numbered 0 with kind 4 (the list fades: groups differ).
        {"no group", TDbId(1, 0, 29), {}, TDbId(1, 10, 29), false},
        // The current entry lies in the second root category's view: no
        // lookup of ids, even for ids that would not resolve.
        {"second root view", TDbId(2, 1, 1), {1, 29}, TDbId(1, 10, 29), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(20, 3);
        m_Model->UnresolvedIds = c.Unresolved;
        m_Form->CurrentPosition() = c.Current;
        m_Form->CurrentGroup() = TDbId(c.Current.ViewId, c.Current.GroupId, -1);
        m_Form->FilesChanged({PathOf(1, 10, 29)}, changed, false);

        EXPECT_EQ(m_Model->ChangedPaths, std::vector<std::string>{PathOf(1, 10, 29)});
        EXPECT_EQ(m_Form->CurrentPosition().ViewId, c.After.ViewId);
        EXPECT_EQ(m_Form->CurrentPosition().GroupId, c.After.GroupId);
        EXPECT_EQ(m_Form->CurrentPosition().FileId, c.After.FileId);
        if (c.Current.GroupId == 0) {
            EXPECT_EQ(m_Form->CurrentPosition().Number, 0);
            EXPECT_EQ(m_Form->CurrentPosition().Kind, 4);
            EXPECT_EQ(m_Form->CurrentGroup().GroupId, 10);
            EXPECT_EQ(m_Form->CurrentGroup().FileId, -1);
        }
        TMusicListViewItem* group = Row(ListA(), 1, 10);
        ASSERT_NE(group, nullptr);
        const bool played =
            m_Model->Played.Count() > 0 && m_Model->Played[m_Model->Played.Count() - 1].FileId == 29;
        // The entry built again may be offered to the model again; nothing
        // else plays the changed file.
        const bool relocated = !TDbId::SameIds(c.After, c.Current);
        if (c.Played || !relocated) {
            EXPECT_EQ(played, c.Played);
        }
        EXPECT_EQ(group->IsExpanded(), c.Played);
        if (c.Played) {
            ASSERT_EQ(group->GetChildCount(), 3);
            EXPECT_TRUE(group->GetChild(1)->IsActive());
            TMusicListViewItem* follower = Row(ListA(), 1, 11);
            ASSERT_NE(follower, nullptr);
            EXPECT_EQ(follower->GetTopInList(), (ListA()->Height() - ListA()->GetItemHeight()) / 2);
        }
        TObject::Free(m_Form);
        m_Form = nullptr;
    }
}

}  // namespace
