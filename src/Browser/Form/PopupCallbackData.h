#pragma once
// The records a browser form hands to its pop-up menus' exit callbacks: what
// the menu was opened for, and the choice the user made in it. The extended
// form keeps one of each and fills it again for every menu.
//
// Ownership: the list and the rows are not owned (the list view owns its
// rows, the form its lists); a row must not be used after the list dropped
// it. The entries are owned. Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/DbId.h"
#include "Platform/Classes/Object.h"

class TMusicListView;
class TMusicListViewItem;

// An item's right-click menu.
class TListItemPopupMenuExitCallbackData : public TObject {
public:
    TMusicListView* List = nullptr;
    TMusicListViewItem* Item = nullptr;
    // The entries the choice applies to; nullptr when none were collected.
    std::unique_ptr<TDbIdList> Entries;
    // The position of the chosen menu entry.
    int32_t Choice = 0;
};

// The drag-in menu of a drop.
class TDragItemPopupMenuExitCallbackData : public TObject {
public:
    // The row that received the drop; nullptr for a drop on the window.
    TMusicListViewItem* Target = nullptr;
    // The dropped paths, and the media files among them.
    std::vector<std::string> Paths;
    std::vector<std::string> MediaPaths;
    int32_t Choice = 0;
    bool AddFlag = false;
    std::string ListName;
};
