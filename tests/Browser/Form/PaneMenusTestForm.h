#pragma once
// The test program's form for the panes' menus, headers and footers: the
// play test form with the list operations the menu choices and buttons end
// in recorded (with the entries they were handed), over a model that records
// the favourite lists' locations and new lists.

#include <string>
#include <vector>

#include "FakePlayerModel.h"
#include "PlayTestForm.h"

// The fake model with the favourite lists' location changes and the list
// creation recorded in Calls, and a file's children answered as the
// database does (the file itself).
class TLocationModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;

    bool GetChildren(const TDbId& dbId, TDbIdList& list) override {
        if (!dbId.IsFile())
            return TFakePlayerModel::GetChildren(dbId, list);
        list.Clear();
        list.Add(dbId);
        return true;
    }
    bool MarkFavoriteOnDevice(const TDbId& list) override {
        Calls.push_back("OnDevice " + std::to_string(list.GroupId));
        return true;
    }
    bool MarkFavoriteLocal(const TDbId& list) override {
        Calls.push_back("Local " + std::to_string(list.GroupId));
        return true;
    }
    bool SetFavoriteLocationType(const TDbId& list, int32_t value) override {
        Calls.push_back("LocationType " + std::to_string(list.GroupId) + " " + std::to_string(value));
        return true;
    }
    // A new list is group NextList of the list's view.
    int32_t NextList = 50;
    void UnnamedSlot60(const TDbId& after, TDbId& newList) override {
        Calls.push_back("Create after " + std::to_string(after.ViewId) + "/" + std::to_string(after.GroupId) +
                        "/" + std::to_string(after.FileId));
        newList = AddGroup(after.ViewId, NextList, "Unnamed playlist");
    }
};

// Entries as "v/g/f" joined by spaces.
inline std::string DescribeEntries(const TDbIdList& entries) {
    std::string text;
    for (int32_t i = 0; i < entries.Count(); ++i)
        text += (i ? " " : "") + std::to_string(entries[i].ViewId) + "/" +
                std::to_string(entries[i].GroupId) + "/" + std::to_string(entries[i].FileId);
    return text;
}

class TPaneMenusTestForm : public TPlayTestForm {
public:
    using TPlayTestForm::TPlayTestForm;

    // What the choices and buttons did, in order: "<operation> <entries>",
    // "AddToList <entries> -> <target>", "ShowView <v/g/f> <A|B>",
    // "PlayingView <v/g/f> <A|B>", "EntryInList <A|B>", "CollectDroppedFiles",
    // "DeleteSelection <phase>", "Location <a><b><c> <entries>".
    std::vector<std::string> Did;

    std::string PaneName(TMusicListViewEx* pane) const { return pane == ListViewA() ? "A" : "B"; }

    void RemoveFromFavourites(const TDbIdList& entries) override {
        Did.push_back("RemoveFromFavourites " + DescribeEntries(entries));
    }
    void RemoveEntries(const TDbIdList& entries) override {
        Did.push_back("RemoveEntries " + DescribeEntries(entries));
    }
    void UnhideListEntries(const TDbIdList& entries) override {
        Did.push_back("Unhide " + DescribeEntries(entries));
    }
    void EmptyFavouriteList(const TDbIdList& lists) override {
        Did.push_back("Empty " + DescribeEntries(lists));
    }
    void AddToListAndRefresh(const TDbIdList& entries, const TDbId& target, int32_t) override {
        TDbIdList targets;
        targets.Add(target);
        Did.push_back("AddToList " + DescribeEntries(entries) + " -> " + DescribeEntries(targets));
    }
    void ShowViewInPane(const TDbId& entry, TListMotion, TMusicListViewEx* pane) override {
        TDbIdList shown;
        shown.Add(entry);
        Did.push_back("ShowView " + DescribeEntries(shown) + " " + PaneName(pane));
    }
    void ShowInPlayingView(const TDbId& entry, TListMotion, TMusicListViewEx* pane) override {
        TDbIdList shown;
        shown.Add(entry);
        Did.push_back("PlayingView " + DescribeEntries(shown) + " " + PaneName(pane));
    }
    void ShowEntryInList(TOpenGroup, TListMotion, TMusicListViewEx* pane) override {
        Did.push_back("EntryInList " + PaneName(pane));
    }

    void CollectDroppedFiles() override { Did.push_back("CollectDroppedFiles"); }
    void SetLocationOfEntries(const TDbIdList& entries, TDbIdList& files, int32_t a, int32_t b,
                              int32_t c) override {
        Did.push_back("Location " + std::to_string(a) + std::to_string(b) + std::to_string(c) + " " +
                      DescribeEntries(entries));
        TPlayTestForm::SetLocationOfEntries(entries, files, a, b, c);
    }
    void DeleteSelection(TObject*, int32_t phase, int32_t) override {
        Did.push_back("DeleteSelection " + std::to_string(phase));
    }

    void SetActiveList(TMusicListView* list) { m_ActiveListView = list; }
};

class BrowserPaneMenusTest : public BrowserPlayTest {
protected:
    // Views 1 to 3 of three groups of five files, the favourites view 7 with
    // the four colour lists and list 5, the hidden view 8; root categories
    // 0 view 1, 1 the favourites, 2 view 2, 3 view 3, 4 the hidden entries,
    // 5 view 1.
    TPaneMenusTestForm* BuildMenus() {
        Application().SetParams({});
        m_Destroyed = false;
        TFakePlayerModel** model = &m_Model;
        TLocationModel** location = &m_Location;
        TTestBrowserOptions options;
        options.Player = [model, location](TComponent*) -> TPlayerClass* {
            auto* fake = TPlayerClass::Create<TLocationModel>(nullptr);
            fake->AddCollection(3, 3, 5);
            fake->AddView(FavouritesViewId, "Favourites");
            for (int32_t colour = 1; colour <= 5; ++colour)
                fake->AddGroup(FavouritesViewId, colour, "List " + std::to_string(colour));
            fake->AddView(8, "Hidden");
            *model = fake;
            *location = fake;
            return fake;
        };
        m_Menus = TForm::Create<TPaneMenusTestForm>(nullptr, std::move(options));
        m_Menus->Destroyed = &m_Destroyed;
        m_Play = m_Menus;
        m_Form = m_Menus;
        const int32_t views[6] = {1, FavouritesViewId, 2, 3, 8, 1};
        for (int32_t i = 0; i < 6; ++i) m_Menus->RootCategories()[size_t(i)] = TDbId(views[i], -1, -1);
        m_Model->Calls.clear();
        return m_Menus;
    }

    TPaneMenusTestForm* m_Menus = nullptr;
    TLocationModel* m_Location = nullptr;
};
