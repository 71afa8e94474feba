#pragma once
// The test program's form for carrying entries into lists: the play test form
// with the favourites as its second root category and the favourite edits,
// the list reloads and the redraw of the unchanged lists recorded in Carry
// (the edits still run, so the fake model changes and can raise).

#include <string>

#include "Browser/ListPane/MusicListViewEx.h"
#include "PlayTestForm.h"

class TCarryTestForm : public TPlayTestForm {
public:
    using TPlayTestForm::TPlayTestForm;

    std::vector<std::string> Carry;
    // DropDepth as each favourite edit saw it.
    std::vector<int32_t> DepthSeen;

    static std::string Ids(const TDbIdList& entries) {
        std::string text;
        for (int32_t i = 0; i < entries.Count(); ++i)
            text += (i ? " " : "") + std::to_string(entries[i].ViewId) + "/" +
                    std::to_string(entries[i].GroupId) + "/" + std::to_string(entries[i].FileId);
        return text;
    }
    static std::string Id(const TDbId& id) {
        TDbIdList one;
        one.Add(id);
        return Ids(one);
    }
    void AddEntriesToList(const TDbIdList& entries, const TDbId& target, int32_t position,
                          int32_t extra) override {
        Record("Add", entries, target);
        TPlayTestForm::AddEntriesToList(entries, target, position, extra);
    }
    void MoveEntriesToList(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds,
                           TSelectAfter selectAfter) override {
        Record("Move", entries, target);
        TPlayTestForm::MoveEntriesToList(entries, target, newIds, selectAfter);
    }
    void AddToListAndRefresh(const TDbIdList& entries, const TDbId& target, int32_t position) override {
        Record("AddRefresh", entries, target);
        TPlayTestForm::AddToListAndRefresh(entries, target, position);
    }
    void MoveToListAndRefresh(const TDbIdList& entries, const TDbId& target) override {
        Record("MoveRefresh", entries, target);
        TPlayTestForm::MoveToListAndRefresh(entries, target);
    }
    void DatabaseChanged(TObject*) override { Carry.push_back("DatabaseChanged"); }
    void ChangeList(TMusicListViewEx* pane, const TDbIdList* changed) override {
        Carry.push_back(pane == ListViewA() ? "ChangeList A" : "ChangeList B");
        TPlayTestForm::ChangeList(pane, changed);
    }

    // The fake model makes no new lists: the carry mode shows none pending.
    void ShowPendingFavourite(TMusicListView*) override {}

    void SetFavouritesRoot() { m_RootCategories[1] = TDbId(FavouritesViewId, -1, -1); }
    void SetViewModeField(uint8_t mode) { m_ViewMode = mode; }
    void SetKeysEnabledField(bool value) { m_KeysEnabled = value; }

private:
    void Record(const char* what, const TDbIdList& entries, const TDbId& target) {
        Carry.push_back(std::string(what) + " [" + Ids(entries) + "] -> " + Id(target));
        DepthSeen.push_back(DropDepth());
    }
};
