// TMusicListView: the list's one pop-up menu: created for every new row
// right-clicked or after a file drop, closed by a posted call (an entry click
// or an outside click) or directly by the list, reported through
// OnPopupClosed and freed.

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/ListView/MusicListViewPopupMenu.h"
#include "Graphics/KivImage.h"

namespace {

TMusicListViewRightClickMenu* NewDefaultMenu(TMusicListView* list) {
    return new TMusicListViewRightClickDefaultMenu(nullptr, list);
}

TMusicListViewRightClickMenu* NewDragInMenu(TMusicListView* list) {
    return new TMusicListViewDragInPopupMenu(nullptr, list);
}

}  // namespace

TMusicListView::TRightClickMenuClass TMusicListView::DefaultRightClickMenuClass() {
    return &NewDefaultMenu;
}

void TMusicListView::CreatePopupMenu(TRightClickMenuClass menuClass) {
    TMusicListViewRightClickMenu* old = m_PopupMenu;
    m_PopupMenu = nullptr;
    TObject::Free(old);
    if (!menuClass)
        return;
    TMusicListViewRightClickMenu* menu = menuClass(this);
    menu->OnGetText = TMethod<void(int32_t, std::string&)>::Bind(this, &TMusicListView::DoGetColourListName);
    menu->Initialise(this);
    m_PopupMenu = menu;
    // A close still queued for the old menu must not close the new one.
    if (auto* image = dynamic_cast<TKivImage*>(GetControl()))
        image->RemoveCallbacks(static_cast<TKivObjects*>(nullptr),
                               TKivCallbackMethod::Bind(this, &TMusicListView::ClosePopupMenu));
}

void TMusicListView::CreateRightClickMenu() {
    CreatePopupMenu(RightClickMenuClass);
}

void TMusicListView::SetPopupItem(TMusicListViewItem* item) {
    if (item == m_PopupItem)
        return;
    m_PopupItem = item;
    CreateRightClickMenu();
}

void TMusicListView::ShowDragInMenu() {
    CreatePopupMenu(&NewDragInMenu);
    if (m_PopupMenu)
        m_PopupMenu->Show();
}

void TMusicListView::ClosePopupMenu() {
    TMusicListViewRightClickMenu* menu = m_PopupMenu;
    if (!menu)
        return;
    menu->Close();
    if (OnPopupClosed)
        OnPopupClosed(this, m_PopupItem);
    // The handler may have replaced or freed the menu through the list.
    if (m_PopupMenu == menu) {
        m_PopupMenu = nullptr;
        TObject::Free(menu);
    }
    m_PopupItem = nullptr;
}

void TMusicListView::PostClosePopupMenu() {
    auto* image = dynamic_cast<TKivImage*>(GetControl());
    if (!image)
        return;
    const TKivCallbackMethod close = TKivCallbackMethod::Bind(this, &TMusicListView::ClosePopupMenu);
    // Press and release outside the menu each post a close: one is enough.
    image->RemoveCallbacks(static_cast<TKivObjects*>(nullptr), close);
    image->PostCallback(static_cast<const void*>(this), close);
}

void TMusicListView::FreePopupMenu() {
    TMusicListViewRightClickMenu* menu = m_PopupMenu;
    m_PopupMenu = nullptr;
    m_PopupItem = nullptr;
    TObject::Free(menu);
}

void TMusicListView::DoGetColourListName(int32_t index, std::string& name) {
    name.clear();
    if (OnGetColourListName)
        OnGetColourListName(index, name);
}
