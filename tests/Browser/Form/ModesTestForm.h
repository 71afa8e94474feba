#pragma once
// The test program's form with the hooks the mode and root-entry tests watch
// recorded (slides, layouts, list changes, colour lists, plays) and the form's
// state opened up; a fixture that builds it.

#include <string>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListView/MusicListView.h"
#include "BrowserFormTestSupport.h"

class TModesTestForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;

    // A drag is in progress (what CanHideCursor answers).
    bool Dragging = false;

    void SlideInListA(TSlide slide) override { Record("SlideInListA", slide); }
    void SlideInListB(TSlide slide) override { Record("SlideInListB", slide); }
    void SlideInPanel(TSlide slide) override { Record("SlideInPanel", slide); }
    void SlideView(TSlide slide) override { Record("SlideView", slide); }
    void LayoutForm() override { Calls.push_back("LayoutForm"); }
    void ShowColourList(int32_t) override { Calls.push_back("ShowColourList"); }
    void ChangeList(TMusicListViewEx* pane, const TDbIdList*) override {
        Calls.push_back(pane == ListViewA() ? "ChangeList A" : "ChangeList B");
    }
    bool CanHideCursor() override { return Dragging; }
    void ResetPlayingView() override { Calls.push_back("ResetPlayingView"); }
    void PlayFileItem(TMusicListViewItem*, const TPlayItemChoice&) override {
        Calls.push_back("PlayFileItem");
    }
    void ShowPlayingView(const TDbId&, TListMotion, TMusicListViewEx*, TPresent) override {
        Calls.push_back("ShowPlayingView");
    }

    // ---- the form's state ----
    void SetPendingColourRequest(int32_t index) {
        m_PendingColourRequest = true;
        m_PendingColourIndex = index;
    }
    bool PendingColourRequest() const { return m_PendingColourRequest; }
    void SetTimeoutDarkness(int32_t value) { m_TimeoutDarkness = value; }
    TDbIdList& GroupEntries() { return m_GroupEntries; }
    TDbId& CurrentPosition() { return m_CurrentPosition; }
    std::array<TDbId, 6>& RootCategories() { return m_RootCategories; }
    void SetFreshStart(bool value) { m_FreshStart = value; }
    void SetPlayingItemKey(int32_t value) { m_PlayingItemKey = value; }
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : Calls) n += c == call ? 1 : 0;
        return n;
    }

private:
    void Record(const char* name, TSlide slide) {
        Calls.push_back(std::string(name) + (slide == TSlide::In ? " In" : " Out"));
    }
};

class BrowserModesTest : public BrowserFormTest {
protected:
    // TFormClass: TModesTestForm or a test's descendant of it.
    template <class TFormClass = TModesTestForm>
    TFormClass* BuildModes(TTestBrowserOptions options) {
        Application().SetParams({});
        m_Destroyed = false;
        auto* form = TForm::Create<TFormClass>(nullptr, std::move(options));
        m_Modes = form;
        m_Modes->Destroyed = &m_Destroyed;
        m_Form = m_Modes;
        return form;
    }
    TModesTestForm* m_Modes = nullptr;
};
