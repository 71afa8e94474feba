#pragma once
// The test program's form and model for the list-edit tests: the play test
// form with the form's own reselection and child rows back, the plays'
// choices recorded, and a fake model that creates and renames favourite
// lists and can report fewer new ids after a move than it moved.

#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "PlayTestForm.h"

// How often pane A's list was invalidated (the list class is a plain
// function): the form under test sets it when it is constructed.
inline int* ListAInvalidations = nullptr;

class TCountingList : public TRecordingList {
public:
    TCountingList() : m_Count(ListAInvalidations) {}
    void Invalidate() override {
        if (m_Count)
            ++*m_Count;
        TRecordingList::Invalidate();
    }

private:
    int* m_Count;
};

// The parts are made in the constructor, where only this class's list class
// is seen.
class TCountingPane : public TMusicListViewEx {
public:
    explicit TCountingPane(TKivObjects* objects) : TMusicListViewEx(objects) { CreateParts(); }
    TMusicListHeaderClass GetHeaderClass() const override {
        return [](TKivObjects*) -> TMusicListHeader* { return new TTestBrowserHeader(); };
    }
    TMusicListViewClass GetListClass() const override {
        return [](TKivObjects*) -> TMusicListView* { return new TCountingList(); };
    }
    TMusicListFooterClass GetFooterClass() const override {
        return [](TKivObjects*) -> TMusicListFooter* { return new TMusicListFooter(); };
    }
};

class TEditsModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;

    // The lists made by the list-creation operation get group ids from here on.
    int32_t NextListId = 50;
    // Renames in order, as "view/group Name".
    std::vector<std::string> Renamed;
    // What the drops received: the target and the entries' ids.
    std::vector<std::string> Drops;
    // A move reports at most this many new ids (-1: all of them).
    int32_t ReportedNewIds = -1;

    void UnnamedSlot60(const TDbId& after, TDbId& newList) override {
        Calls.push_back("CreateList " + Ids(after));
        newList = AddGroup(after.ViewId, NextListId++, "Unnamed playlist");
    }
    bool RenameFavoriteLists(const TDbIdList* lists) override {
        for (int32_t i = 0; lists && i < lists->Count(); ++i)
            Renamed.push_back(std::to_string((*lists)[i].ViewId) + "/" + std::to_string((*lists)[i].GroupId) +
                              " " + (*lists)[i].Name());
        return true;
    }
    bool DropOnFavorite(const TDbIdList& entries, const TDbId& target, int32_t position,
                        TDbIdList* newEntries) override {
        std::string drop = Ids(target) + ":";
        for (int32_t i = 0; i < entries.Count(); ++i) drop += " " + Ids(entries[i]);
        Drops.push_back(drop);
        return TFakePlayerModel::DropOnFavorite(entries, target, position, newEntries);
    }
    bool MoveFavoriteEntries(const TDbIdList& entries, const TDbId& target, TDbIdList* newEntries) override {
        TDbIdList all;
        const bool moved = TFakePlayerModel::MoveFavoriteEntries(entries, target, &all);
        for (int32_t i = 0; newEntries && i < all.Count() && (ReportedNewIds < 0 || i < ReportedNewIds); ++i)
            newEntries->Add(all[i]);
        return moved;
    }

    static std::string Ids(const TDbId& id) {
        return std::to_string(id.ViewId) + "/" + std::to_string(id.GroupId) + "/" + std::to_string(id.FileId);
    }
};

class TEditsTestForm : public TPlayTestForm {
public:
    TEditsTestForm(TComponent* owner, TTestBrowserOptions options)
        : TPlayTestForm(owner, std::move(options)) {
        ListAInvalidations = &Invalidations;
    }
    ~TEditsTestForm() override { ListAInvalidations = nullptr; }

    int Invalidations = 0;
    // The scroll mode of every play of a list item.
    std::vector<uint8_t> PlayModes;

    void CreateListViewA(const TListPaneClass&) override {
        TVirtualMusicForm::CreateListViewA([](TKivObjects* objects) { return new TCountingPane(objects); });
    }
    // The form's own reselection and child rows, recorded.
    void SelectItem(TSelectRefresh refresh) override {
        Calls.push_back("SelectItem");
        TVirtualMusicForm::SelectItem(refresh);
    }
    void AddListItem(TMusicListViewItem* child, const TDbIdList& entries, int32_t index,
                     uint8_t kind) override {
        TVirtualMusicForm::AddListItem(child, entries, index, kind);
    }
    void PlayListItem(TMusicListViewItem* item, const TPlayItemChoice& choice) override {
        PlayModes.push_back(choice.Mode);
        TVirtualMusicForm::PlayListItem(item, choice);
    }
    int32_t CurrentEntryRemapped(const TDbId& entry) override {
        Calls.push_back("CurrentEntryRemapped " + TEditsModel::Ids(entry));
        return 0;
    }
    // What RemovalAffectsCurrent answers.
    bool RemovalHitsCurrent = false;
    bool RemovalAffectsCurrent(const TDbIdList&) override { return RemovalHitsCurrent; }
    void CreatePendingFavourite() override { Calls.push_back("CreatePendingFavourite"); }
    void AfterListRefresh() override { Calls.push_back("AfterListRefresh"); }
    void ApplyViewMode() override { Calls.push_back("ApplyViewMode"); }

    TDbIdList& ActiveListEntries() { return m_ActiveListEntries; }
    void SetActiveList(TMusicListView* list) { SetActiveListView(list); }
};
