#pragma once
// The test program's form for the list tests: the lists' state opened up,
// the play and completion hooks recorded, and a model whose order and
// contents a test can change between two loads.

#include <functional>
#include <string>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "BrowserFormTestSupport.h"

// The fake collection seen through Reshape: a test reorders, drops or adds
// entries of any list the model answers.
class TReshapedModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;
    std::function<void(const TDbId& parent, TDbIdList& list)> Reshape;
    bool GetChildren(const TDbId& dbId, TDbIdList& list) override {
        const bool answer = TFakePlayerModel::GetChildren(dbId, list);
        if (Reshape)
            Reshape(dbId, list);
        return answer;
    }
};

class TListsTestForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;

    void ShowItemInfo() override { Calls.push_back("ShowItemInfo"); }
    void PlayListItem(TMusicListViewItem* item, const TPlayItemChoice& choice) override {
        Calls.push_back("PlayListItem " + (item ? item->GetCaption() : std::string("nil")) + " mode " +
                        std::to_string(choice.Mode) + (choice.Animate ? " animate" : " jump"));
    }
    void CompleteListChange(const TDbId& target, TPresent, TMusicListViewEx*,
                            const TListCompletion& completion) override {
        Calls.push_back("CompleteListChange " + std::to_string(target.ViewId) +
                        (completion.Activate ? " activate" : ""));
    }

    TDbId& CurrentPosition() { return m_CurrentPosition; }
    TDbId& CurrentGroup() { return m_CurrentGroup; }
    TDbIdList& GroupEntries() { return m_GroupEntries; }
    int32_t PlayingIndex() const { return m_PlayingIndex; }
    int32_t TransitionFrames() const { return m_TransitionFrames; }
    int64_t TransitionMs() const { return m_TransitionMs; }
    int32_t PaintLock() const { return m_PaintLock; }
    void SetAnimations(bool value) { m_AnimationsEnabled = value; }
    void OnTransitionFrame(std::function<void(TKivBitmap&, int64_t)> seen) {
        m_OnTransitionFrame = std::move(seen);
    }
    void SetLastActiveGroup(const TDbId& group) { m_LastActiveGroup = group; }
    std::array<TDbId, 6>& RootCategories() { return m_RootCategories; }
};

class BrowserListsTest : public BrowserFormTest {
protected:
    static constexpr int32_t PaneWidth = 300, PaneHeight = 480;

    // The form over a model of views 1 and 2, each of groups x files.
    TListsTestForm* BuildLists(int32_t groups, int32_t files, TReshapedModel** model = nullptr,
                               int32_t albumsThreshold = -1) {
        Application().SetParams({});
        m_Destroyed = false;
        TTestBrowserOptions options;
        options.AlbumsThreshold = albumsThreshold;
        options.Player = [groups, files, model](TComponent*) -> TPlayerClass* {
            auto* made = TPlayerClass::Create<TReshapedModel>(nullptr);
            made->AddCollection(2, groups, files);
            if (model)
                *model = made;
            return made;
        };
        m_Lists = TForm::Create<TListsTestForm>(nullptr, std::move(options));
        m_Lists->Destroyed = &m_Destroyed;
        m_Form = m_Lists;
        m_Lists->ListViewA()->SetBounds(0, 0, PaneWidth, PaneHeight);
        m_Lists->ListViewB()->SetBounds(PaneWidth, 0, PaneWidth, PaneHeight);
        return m_Lists;
    }
    TMusicListView* ListA() const { return m_Lists->ListViewA()->List(); }
    TMusicListView* ListB() const { return m_Lists->ListViewB()->List(); }
    // Pane A's list showing view as loaded.
    void LoadView(TMusicListView* list, int32_t view) {
        list->ContentDbId = TDbId(view, -1, -1);
        m_Lists->LoadAlbums(list, TLoadProgress::Hidden);
    }
    static std::vector<std::string> Captions(TMusicListView* list) {
        std::vector<std::string> captions;
        for (int32_t i = 0; i < list->GetCount(); ++i) captions.push_back(list->GetItem(i)->GetCaption());
        return captions;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& call : m_Lists->Calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    TListsTestForm* m_Lists = nullptr;
};
