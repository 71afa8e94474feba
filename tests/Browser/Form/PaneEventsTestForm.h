#pragma once
// The test program's form for the panes' events: the list-edit test form
// with the favourite operations a drop ends in recorded in Edits (each then
// runs the form's own), and a hook that runs inside the drop's move, where
// a test opens what a failing drop must close again.

#include <functional>
#include <string>
#include <vector>

#include "EditsTestForm.h"

class TPaneEventsTestForm : public TEditsTestForm {
public:
    using TEditsTestForm::TEditsTestForm;

    // "<Operation> <target>: <entries>" for each favourite operation.
    std::vector<std::string> Edits;
    // Runs at the start of MoveEntriesToList (before the model is asked).
    std::function<void()> OnMove;

    void AddEntriesToList(const TDbIdList& entries, const TDbId& target, int32_t position,
                          int32_t extra) override {
        Record("Add", entries, target);
        TEditsTestForm::AddEntriesToList(entries, target, position, extra);
    }
    void MoveEntriesToList(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds,
                           TSelectAfter selectAfter) override {
        Record("Move", entries, target);
        if (OnMove)
            OnMove();
        TEditsTestForm::MoveEntriesToList(entries, target, newIds, selectAfter);
    }
    void AddToListAndRefresh(const TDbIdList& entries, const TDbId& target, int32_t position) override {
        Record("AddAndRefresh", entries, target);
        TEditsTestForm::AddToListAndRefresh(entries, target, position);
    }
    void MoveToListAndRefresh(const TDbIdList& entries, const TDbId& target) override {
        Record("MoveAndRefresh", entries, target);
        TEditsTestForm::MoveToListAndRefresh(entries, target);
    }

    // The row-click hooks: a row handling its own click, whether it stays in
    // place (the views asked about recorded), whether a play is copied.
    bool OwnClick = false;
    bool KeepInPlace = true;
    bool SuppressCopy = false;
    std::vector<std::string> KeepAsked;
    bool IsItemOwnClick(TMusicListViewItem*) override { return OwnClick; }
    bool KeepItemInPlace(int32_t oldViewId, int32_t newViewId) override {
        KeepAsked.push_back(std::to_string(oldViewId) + " " + std::to_string(newViewId));
        return KeepInPlace;
    }
    bool SuppressLastActiveCopy(const TDbId&) override { return SuppressCopy; }

    void SetLocationSelectionField(uint8_t value) { m_LocationSelection = value; }
    const TDbId& LastActiveGroup() const { return m_LastActiveGroup; }
    const TDbId& LastActiveFile() const { return m_LastActiveFile; }

private:
    void Record(const std::string& operation, const TDbIdList& entries, const TDbId& target) {
        std::string line = operation + " " + TEditsModel::Ids(target) + ":";
        for (int32_t i = 0; i < entries.Count(); ++i) line += " " + TEditsModel::Ids(entries[i]);
        Edits.push_back(line);
    }
};
