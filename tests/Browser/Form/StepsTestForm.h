#pragma once
// The test program's form for the step tests: the play test form with the
// step hooks recorded, a view turn that only counts (the shown view never
// marks anything), and the step state opened up. The fixture's collection
// holds plain files (kind 0), which a step walks through.

#include <string>

#include "PlayTestForm.h"

class TStepsTestForm : public TPlayTestForm {
public:
    using TPlayTestForm::TPlayTestForm;

    int ShownViews = 0;
    bool ForeignViews = false;

    void ShowViewInPane(const TDbId&, TListMotion, TMusicListViewEx*) override { ++ShownViews; }
    bool CanShowForeignView() override { return ForeignViews; }
    void PlayRandomEntry(bool, bool, bool, bool, bool, bool, const TDbId&) override {
        Calls.push_back("PlayRandomEntry");
    }
    void StepToTargetForward(const TDbId&, TMusicListViewItem*) override {
        Calls.push_back("StepToTargetForward");
    }
    void StepToTargetBackward(const TDbId&, TMusicListViewItem*) override {
        Calls.push_back("StepToTargetBackward");
    }
    void StepToRandomTarget(const TDbId&, TMusicListViewItem*) override {
        Calls.push_back("StepToRandomTarget");
    }
    void StartGroupAtPath(const TDbIdList&) override { Calls.push_back("StartGroupAtPath"); }
    void ResetPlayingView() override {
        Calls.push_back("ResetPlayingView");
        TPlayTestForm::ResetPlayingView();
    }

    TDbId& LastActiveFile() { return m_LastActiveFile; }
    TDbIdList& StartPath() { return m_StartPath; }
};

class BrowserStepsTest : public BrowserPlayTest {
protected:
    // View 2 (and view 1, the same files) of groupCount groups of
    // filesPerGroup plain files, numbered through the collection from 1.
    TStepsTestForm* BuildSteps(int32_t groupCount = 3, int32_t filesPerGroup = 5) {
        m_Steps = MakePlayForm<TStepsTestForm>([groupCount, filesPerGroup](TFakePlayerModel& fake) {
            for (int32_t view = 1; view <= 2; ++view) {
                fake.AddView(view, "View " + std::to_string(view));
                int32_t fileId = 1;
                for (int32_t group = 1; group <= groupCount; ++group) {
                    fake.AddGroup(view, group, "Group " + std::to_string(group));
                    for (int32_t i = 0; i < filesPerGroup; ++i, ++fileId)
                        fake.AddFile(view, group, fileId, "File " + std::to_string(fileId), "", 0);
                }
            }
        });
        m_Steps->Calls.clear();
        m_Model->Calls.clear();
        return m_Steps;
    }

    // Plays child index of group as a click would, then forgets what that
    // recorded.
    void PlayChild(TMusicListViewItem* group, int32_t index) {
        m_Steps->PlayListItem(group->GetChild(index), {});
        m_Steps->Calls.clear();
        m_Model->Played.Clear();
        m_Model->Refused.Clear();
    }
    // The remote keys' steps, panes shown (fold and scroll) or not.
    void StepUp(bool panes) {
        m_Steps->PlayNextEntry(true, true, panes, false, true, panes, false, true, false);
    }
    void StepDown(bool panes) { m_Steps->PlayPreviousEntry(true, true, panes, panes, false, true, false); }
    // The delete's step over the group's entries.
    void StepAfterDelete() { m_Steps->PlayNextEntry(false, true, true, false, false, false, false, true); }

    TDbId LastPlayed() const {
        return m_Model->Played.Count() > 0 ? m_Model->Played[m_Model->Played.Count() - 1] : TDbId();
    }

    TStepsTestForm* m_Steps = nullptr;
};
