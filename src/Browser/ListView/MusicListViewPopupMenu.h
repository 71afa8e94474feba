#pragma once
// Unit MusicListViewPopupMenu: the fading menus that lists open inside the
// widget tree: the base TMusicListViewPopupMenu (also the base of the pane's
// menus), the list-bound TMusicListViewRightClickMenu, the right-click menu
// of a row TMusicListViewRightClickDefaultMenu (up to 30 entries) and the
// menu after a file drop TMusicListViewDragInPopupMenu (three entries).
//
// A menu only reports the choice (ChosenIndex, read in the list's
// OnPopupClosed); the browser form chooses the entries and acts on them.
// The menu never frees itself: an entry click and an outside click post the
// list's ClosePopupMenu, so a menu is never freed inside its own handlers.
//
// Ownership: a list owns its one menu; a menu owns its buttons, spacers,
// separator, assets and mouse hook.
// Thread: main thread only. Fades block the caller and run on
// Platform::Clock().

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmap.h"

class TKivButton;
class TKivFonts;
class TKivMouseHook;
class TMusicListView;
class TPopupMenuAssets;

class TMusicListViewPopupMenu : public TKivBitmap {
public:
    explicit TMusicListViewPopupMenu(TKivObjects* objects = nullptr);

    int32_t Opacity = 0;
    int32_t FadeDuration = 400;
    int32_t ChosenIndex = -1;

    void DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override;
    // While shown, the parent composes itself and the menu in one buffer.
    void SetParent(TKivBitmap* value) override;
    void ApplyColors(TKivColors* value) override;
    void FadeIn();
    void FadeOut();

private:
    enum class EFade : uint8_t { In, Out };
    void Fade(EFade direction);
};

class TMusicListViewRightClickMenu : public TMusicListViewPopupMenu {
public:
    TMusicListViewRightClickMenu(TKivObjects* objects, TMusicListView* listView);
    ~TMusicListViewRightClickMenu() override;
    virtual void Initialise(TMusicListView* listView);
    void SetControl(TKivBitmapHost* value) override;
    // Window coordinates: a press or release outside the menu is swallowed
    // and closes it (posted).
    void HookMouse(TObject* sender, TKivBitmap* node, TMouseButton button, TShiftState shift, int32_t x,
                   int32_t y, bool& handled);
    void Show();
    void Close();
    TMusicListView* ListView() const { return m_ListView; }
    TKivMouseHook* MouseHook() const { return m_MouseHook.get(); }
    TMethod<void(int32_t index, std::string& name)> OnGetText;

protected:
    // A button set up as every menu entry is, with caption and click.
    TKivButton* MakeEntry(const std::string& caption, const TKivMouseEvent& onClick);
    void UseAssetFonts();
    TMusicListView* m_ListView;  // not owned
    std::unique_ptr<TPopupMenuAssets> m_Assets;
    TKivFonts* m_Fonts = nullptr;  // owned through m_Assets

private:
    std::unique_ptr<TKivMouseHook> m_MouseHook;
};

class TMusicListViewRightClickDefaultMenu : public TMusicListViewRightClickMenu {
public:
    static constexpr int32_t EntryCount = 30;
    using TEntries = std::vector<int32_t>;
    TMusicListViewRightClickDefaultMenu(TKivObjects* objects, TMusicListView* listView);
    ~TMusicListViewRightClickDefaultMenu() override;
    void Initialise(TMusicListView* listView) override;
    // Shows the entries of set (indexes 0-29) in index order; the last present
    // member of the group 16, 17, 19, 20, 21 is set off by the separator when
    // another entry stands before it.
    void SetEntries(const TEntries& entries);
    const TEntries& Entries() const { return m_Entries; }
    TKivButton* Button(int32_t index) const { return m_Buttons[size_t(index)]; }
    TKivBitmap* Separator() const { return m_Separator; }
    std::string EntryText(int32_t index) const;
    static const TEntries DefaultEntries;

private:
    void ButtonClick(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    std::array<TKivButton*, EntryCount> m_Buttons{};
    std::array<TKivBitmap*, 2> m_Spacers{};
    TKivBitmap* m_Separator = nullptr;
    TEntries m_Entries;
};

class TMusicListViewDragInPopupMenu : public TMusicListViewRightClickMenu {
public:
    TMusicListViewDragInPopupMenu(TKivObjects* objects, TMusicListView* listView);
    ~TMusicListViewDragInPopupMenu() override;
    // The buttons in the order shown.
    const std::vector<TKivButton*>& EntryList() const { return m_EntryList; }

private:
    void EntryClick(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    std::vector<TKivButton*> m_EntryList;
};

// The product value the drag-in menu's first candidate depends on: the index
// of the configured product name in ProductNameArray (1 = the first
// candidate is left out).
int32_t DragInProductValue();
