#pragma once
// Unit TrayPopupMenu: TTrayPopupMenu, the tray icon's pop-up menu, drawn by
// the suite itself (a borderless form that stays on top). Items have a
// caption ("-" is a separator, "&" marks the access key and is not drawn),
// Enabled and Visible flags and a click event; one item may open a submenu.
//
// Popup opens the menu with its top-left corner at the pointer, kept on the
// pointer's monitor, and takes the pointer (capture) and the keyboard. A click
// on an enabled item closes every open level and then fires the item's
// OnClick; a press outside every open level, or Escape, closes the menu (Escape
// closes the innermost level). Pointing at the submenu's item opens the
// submenu beside it.
//
// Ownership: the menu owns its submenu (a component of it); items are values.
// Thread: main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Forms.h"
#include "Platform/Gdi/Gdi.h"

class TTrayPopupMenu;

struct TTrayMenuItem {
    std::string Caption;
    bool Enabled = true;
    bool Visible = true;
    TNotifyEvent OnClick;
    TTrayPopupMenu* SubMenu = nullptr;  // owned by the menu of the item

    bool IsSeparator() const { return Caption == "-"; }
};

class TTrayPopupMenu : public TForm {
public:
    static constexpr int32_t ItemHeight = 20;
    static constexpr int32_t SeparatorHeight = 8;

    explicit TTrayPopupMenu(TComponent* owner);
    void BeforeDestruction() override;

    // Adds an item at index (the end when index is past it); answers its index.
    int Insert(int index, const std::string& caption, TNotifyEvent onClick = TNotifyEvent());
    int Add(const std::string& caption, TNotifyEvent onClick = TNotifyEvent()) {
        return Insert(Count(), caption, onClick);
    }
    // The menu's one submenu, opened from a new item with caption; raises
    // EInvalidOperation when the menu has one already.
    TTrayPopupMenu* AddSubMenu(const std::string& caption);
    int Count() const { return static_cast<int>(m_Items.size()); }
    TTrayMenuItem& Items(int index) { return m_Items.at(size_t(index)); }

    // Opens at the pointer's screen position.
    void Popup(int32_t x, int32_t y);
    // Closes this level and the levels it opened.
    void CloseUp();
    // The item under a client point (visible, not a separator), -1 none.
    int ItemAt(int32_t x, int32_t y) const;
    // An item's rectangle in client coordinates (empty for a hidden item).
    Platform::Gdi::RECT ItemRect(int index) const;
    // The item the pointer is over, -1 none.
    int HotItem() const { return m_Hot; }
    // The level that opened this one, nullptr for the top.
    TTrayPopupMenu* ParentMenu() const { return m_ParentMenu; }

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;

private:
    void Paint(TObject* sender);
    void Layout();
    void SetHot(int index);
    void OpenSubMenu(int index);
    void Choose(int index);
    // Closes every level from the top.
    void CloseAll();
    TTrayPopupMenu* TopMenu();
    // The open level (this or one it opened) under a screen point.
    TTrayPopupMenu* LevelAt(int32_t screenX, int32_t screenY);
    Platform::Gdi::HFONT Font();

    std::vector<TTrayMenuItem> m_Items;
    std::vector<int32_t> m_Tops;  // each item's top, -1 hidden
    int m_Hot = -1;
    TTrayPopupMenu* m_ParentMenu = nullptr;  // non-owning
    Platform::Gdi::HFONT m_Font = nullptr;   // owned
};
