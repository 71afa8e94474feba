#pragma once
// The test program's form for the play, locate and list-completion tests:
// its panes make rows that record their scrolls, the hooks around the play
// operations are recorded (cursor, colour bookmark, info texts, the end of a
// group, the view change upwards, the child selection), and the form's
// playing state is opened up. The fixture builds it over a fake model and
// fills the panes straight from the model.

#include <functional>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "BrowserFormTestSupport.h"

// One scroll of a row: its id, the distance of the target from where the
// row stood, and whether it was animated.
struct TScrollRecord {
    TDbId Entry;
    int32_t Delta = 0;
    EScrollMotion Motion = EScrollMotion::Jump;
};

// Where the lists made next record their rows' scrolls (the list class is a
// plain function): the form under test sets it when it is constructed.
inline std::vector<TScrollRecord>* ScrollLog = nullptr;

class TRecordingItem : public TMusicListViewItem {
public:
    TRecordingItem(TKivObjects* objects, TMusicListView* list, std::vector<TScrollRecord>* scrolls)
        : TMusicListViewItem(objects, list), m_Scrolls(scrolls) {}
    TMusicListViewItem* CreateChild() override { return new TRecordingItem(nullptr, ListView(), m_Scrolls); }
    void ScrollTo(int32_t targetY, TPoint point, EFollowCursor follow, EScrollMotion motion,
                  EHeaderRule header, int32_t extra) override {
        if (m_Scrolls)
            m_Scrolls->push_back({DbId(), targetY - GetTopInList(), motion});
        TMusicListViewItem::ScrollTo(targetY, point, follow, motion, header, extra);
    }

private:
    std::vector<TScrollRecord>* m_Scrolls;
};

class TRecordingList : public TMusicListView {
public:
    TRecordingList() : m_Scrolls(ScrollLog) {}
    TMusicListViewItem* CreateItem() override { return new TRecordingItem(nullptr, this, m_Scrolls); }

private:
    std::vector<TScrollRecord>* m_Scrolls;
};

// The test pane with recording rows (the parts are made in the constructor,
// where only this class's list class is seen).
class TRecordingPane : public TMusicListViewEx {
public:
    explicit TRecordingPane(TKivObjects* objects) : TMusicListViewEx(objects) { CreateParts(); }
    TMusicListHeaderClass GetHeaderClass() const override {
        return [](TKivObjects*) -> TMusicListHeader* { return new TTestBrowserHeader(); };
    }
    TMusicListViewClass GetListClass() const override {
        return [](TKivObjects*) -> TMusicListView* { return new TRecordingList(); };
    }
    TMusicListFooterClass GetFooterClass() const override {
        return [](TKivObjects*) -> TMusicListFooter* { return new TMusicListFooter(); };
    }
};

class TPlayTestForm : public TTestBrowserForm {
public:
    TPlayTestForm(TComponent* owner, TTestBrowserOptions options)
        : TTestBrowserForm(owner, std::move(options)) {
        ScrollLog = &Scrolls;
    }
    ~TPlayTestForm() override { ScrollLog = nullptr; }

    std::vector<int16_t> Cursors;
    std::vector<TScrollRecord> Scrolls;
    // The entry that was current at each UpdateInfoTexts (one per step).
    std::vector<TDbId> Steps;
    int ShownInfos = 0;
    // ChangeListViewUp: AnimationsEnabled as it was during the call.
    std::vector<bool> ViewChangesUp;
    // SelectGroupChild: the child index it was handed.
    std::vector<int32_t> GroupChildren;
    // Raised by the next ListChangeCompleted (a test of the closing brackets).
    bool RaiseOnCompleted = false;

    void CreateListViewA(const TListPaneClass&) override {
        TVirtualMusicForm::CreateListViewA([](TKivObjects* objects) { return new TRecordingPane(objects); });
    }
    void CreateListViewB(const TListPaneClass&) override {
        TVirtualMusicForm::CreateListViewB([](TKivObjects* objects) { return new TRecordingPane(objects); });
    }
    void UpdateCursor(int16_t cursor) override { Cursors.push_back(cursor); }
    void RecordColourBookmark() override { Calls.push_back("RecordColourBookmark"); }
    void UpdateInfoTexts(const TDbId&, const TDbId&) override { Steps.push_back(m_CurrentPosition); }
    void ShowItemInfo() override { ++ShownInfos; }
    void ResetPlayingViewHook() override {
        Calls.push_back("ResetPlayingViewHook");
        TTestBrowserForm::ResetPlayingViewHook();
    }
    void ChangeListViewUp(const TDbId&, const TDbId&, TMusicListViewEx*, TPresent) override {
        ViewChangesUp.push_back(m_AnimationsEnabled);
    }
    void SelectGroupChild(const TDbId& entry, const TDbId& reference, TMusicListView* list,
                          const TGroupChildChoice& choice, int32_t index,
                          TMusicListViewItem* groupItem) override {
        GroupChildren.push_back(index);
        TTestBrowserForm::SelectGroupChild(entry, reference, list, choice, index, groupItem);
    }
    // AddListItem: how many child rows were refreshed; raises when asked.
    int AddedItems = 0;
    bool RaiseOnAdd = false;
    void AddListItem(TMusicListViewItem*, const TDbIdList&, int32_t, uint8_t) override {
        ++AddedItems;
        if (RaiseOnAdd)
            throw EFakeModelError("AddListItem: raised");
    }
    void SelectItem(TSelectRefresh) override { Calls.push_back("SelectItem"); }
    void ListChangeCompleted(const TDbId& entry) override {
        Calls.push_back("ListChangeCompleted");
        if (RaiseOnCompleted)
            throw EFakeModelError("ListChangeCompleted: raised");
        TTestBrowserForm::ListChangeCompleted(entry);
    }

    // ---- the form's state ----
    TDbId& CurrentPosition() { return m_CurrentPosition; }
    TDbId& CurrentGroup() { return m_CurrentGroup; }
    TDbIdList& GroupEntries() { return m_GroupEntries; }
    int32_t PlayingIndex() const { return m_PlayingIndex; }
    std::array<TDbId, 6>& RootCategories() { return m_RootCategories; }
    void SetPresentationField(uint8_t mode) { m_PresentationMode = mode; }
    void SetDisplayField(uint8_t mode) { m_DisplayMode = mode; }
    void SetSuppressBusyCursor(bool value) { m_SuppressBusyCursor = value; }
    bool AnimationsOn() const { return m_AnimationsEnabled; }
};

class BrowserPlayTest : public BrowserFormTest {
protected:
    // A form of class T (a TPlayTestForm) over a fake model that fill sets
    // up, with the favourites view added, bound to the fixture's pointers.
    template <class T>
    T* MakePlayForm(std::function<void(TFakePlayerModel&)> fill) {
        Application().SetParams({});
        m_Destroyed = false;
        TFakePlayerModel** model = &m_Model;
        TTestBrowserOptions options;
        options.Player = [model, fill = std::move(fill)](TComponent*) -> TPlayerClass* {
            auto* fake = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            fill(*fake);
            fake->AddView(FavouritesViewId, "Favourites");
            *model = fake;
            return fake;
        };
        T* form = TForm::Create<T>(nullptr, std::move(options));
        form->Destroyed = &m_Destroyed;
        m_Play = form;
        m_Form = form;
        return form;
    }

    // A model with views 1 and 2 of groupCount groups of filesPerGroup files
    // each, the favourites view 7 and the root entries' view.
    TPlayTestForm* BuildPlay(int32_t groupCount = 3, int32_t filesPerGroup = 5) {
        MakePlayForm<TPlayTestForm>([groupCount, filesPerGroup](TFakePlayerModel& fake) {
            fake.AddCollection(2, groupCount, filesPerGroup);
        });
        // What the construction recorded is not the tests' business.
        m_Play->Calls.clear();
        m_Play->Cursors.clear();
        m_Play->Steps.clear();
        m_Play->Scrolls.clear();
        m_Model->Calls.clear();
        return m_Play;
    }

    TMusicListView* ListA() { return m_Play->ListViewA()->List(); }
    TMusicListView* ListB() { return m_Play->ListViewB()->List(); }

    // The list shows view's groups, closed, and is tall enough for its rows.
    void ShowView(TMusicListView* list, int32_t viewId) {
        TMusicListViewEx* pane =
            list == m_Play->ListViewA()->List() ? m_Play->ListViewA() : m_Play->ListViewB();
        pane->SetBounds(0, 0, 300, 700);
        list->BeginUpdate();
        list->Clear();
        list->ContentDbId = TDbId(viewId, -1, -1);
        TDbIdList groups;
        m_Model->GetChildren(list->ContentDbId, groups);
        for (int32_t i = 0; i < groups.Count(); ++i) {
            TMusicListViewItem* item = list->AddItem();
            item->SetDbId(groups[i]);
            item->SetKind(2);
            item->SetCaption(groups[i].Name());
        }
        list->EndUpdate();
    }
    // The group row of (viewId, groupId) in list, with its files as children.
    TMusicListViewItem* OpenGroup(TMusicListView* list, int32_t viewId, int32_t groupId) {
        TMusicListViewItem* group = list->GetItem(list->IndexOfDbId(TDbId(viewId, groupId, -1)));
        TDbIdList files;
        m_Model->GetChildren(group->DbId(), files);
        group->BeginUpdate();
        for (int32_t i = 0; i < files.Count(); ++i) {
            TMusicListViewItem* child = group->AddChild();
            child->SetDbId(files[i]);
            child->SetKind(0);
            child->SetNumber(i + 1);
            child->SetCaption(files[i].Name());
        }
        group->EndUpdate();
        group->Expand(EScrollMotion::Jump);
        return group;
    }
    // The FileIds of a group of the fake collection (AddCollection numbers
    // files through the collection).
    static int32_t FileId(int32_t groupId, int32_t index, int32_t filesPerGroup = 5) {
        return (groupId - 1) * filesPerGroup + index + 1;
    }

    TPlayTestForm* m_Play = nullptr;
    TFakePlayerModel* m_Model = nullptr;
};
