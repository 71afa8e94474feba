#pragma once
// Unit ListPaneMenus: the two menus of a list pane, both fading in-tree
// menus: TMusicSelectView, the header's menu of the other views of a list,
// and TNewPlaylistDropDownMenu, the footer's "New" drop-down with the entries
// "LOCAL", "GLOBAL" and "LOCALGLOBAL".
//
// A menu only tracks the entry under the mouse (SelectedIndex); the header
// or footer that opened it reads the choice, closes and frees it. Show and
// Close fade on the suite's clock.
//
// Ownership: a menu owns its entries and bars; the drop-down its assets and
// font set. Thread: main thread, like every node.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ListView/MusicListViewPopupMenu.h"

class TKivLabel;
class TKivFonts;
class TPopupMenuAssets;

// Attaches menu to parent and fades it in.
void ShowPaneMenu(TMusicListViewPopupMenu* menu, TKivBitmap* parent);
// Fades menu out, takes it out of the tree and frees it; nullptr does nothing.
void ClosePaneMenu(TMusicListViewPopupMenu* menu);

// (x, y) of from in the coordinates of menu (both in one tree).
TPoint PointInMenu(const TKivBitmap* from, const TKivBitmap* menu, int32_t x, int32_t y);

// What both menus' entries share: an icon at the left and a caption label,
// neither taking the mouse; the whole entry is its hit area, and the mouse
// over it switches it to its active look.
class TPaneMenuItem : public TKivBitmap {
public:
    ~TPaneMenuItem() override;
    void BeforeDestruction() override;

    TKivLabel* Label() const { return m_Label; }
    TKivBitmap* Icon() const { return m_Icon; }
    bool MouseOver() const { return m_MouseOver; }

    void ApplyBitmaps(TKivBitmaps* value) override;
    void DoMouseInside(TKivBitmap* previous) override;
    void DoMouseOutside(TKivBitmap* next) override;
    bool PointInImage(int32_t x, int32_t y) const override { return ContainsPoint(x, y); }

protected:
    TPaneMenuItem(TKivObjects* objects, int32_t height, int32_t iconWidth);
    // The icon and font of the normal or the active look.
    virtual void ShowLook(bool active) = 0;
    // The icon shows the image of name, or nothing.
    void ShowIcon(const std::string& name);

private:
    void FreeParts();

    bool m_MouseOver = false;
    TKivBitmap* m_Icon = nullptr;  // owned, as the label
    TKivLabel* m_Label = nullptr;
};

// One entry of the view menu: the view's small icon ("Show<Name>N", "NA" while
// the mouse is over it) and its caption.
class TMusicSelectViewItem : public TPaneMenuItem {
public:
    static constexpr int32_t ItemHeight = 50;
    static constexpr int32_t FontPlain = 28, FontNormal = 47, FontActive = 46;

    explicit TMusicSelectViewItem(TKivObjects* objects = nullptr);

    bool UpperCase = false;
    bool PlainFont = false;

    const std::string& Name() const { return m_Name; }
    void SetName(const std::string& value);
    // Upper-cased with UpperCase; text 1154 is shown as text 1155.
    void SetCaption(const std::string& value);

    void ApplyFonts(TKivFonts* value) override;

protected:
    void ShowLook(bool active) override;

private:
    std::string m_Name;
};

// The header's view menu: a top bar (the current view's large active icon
// and the menu's caption) over one entry per other view.
class TMusicSelectView : public TMusicListViewPopupMenu {
public:
    static constexpr int32_t MenuWidth = 200, FontCaption = 28, ColorBackground = 23;

    explicit TMusicSelectView(TKivObjects* objects = nullptr);
    ~TMusicSelectView() override;
    void BeforeDestruction() override;

    int32_t SelectedIndex = -1;
    // Handed to the entries as their PlainFont.
    bool UpperCase = false;

    // The three arrays must each hold high + 1 entries, else EKivFatal
    // "%s.SetViews: Length(AViews) <> Length(ACaptions)". A caption "Trash"
    // (any case) is shown as text 1153.
    void SetItems(const std::vector<uint8_t>& views, int32_t high, const std::vector<std::string>& captions,
                  const std::vector<std::string>& names);
    const std::string& BaseName() const { return m_BaseName; }
    void SetBaseName(const std::string& value);
    // Text 1007 is shown as text 1153.
    void SetCaption(const std::string& value);
    uint8_t GetView(int32_t index) const { return m_Views.at(size_t(index)); }
    int32_t ItemCount() const { return ChildCount() - 1; }
    TMusicSelectViewItem* Item(int32_t index) const;
    TKivBitmap* TopBar() const { return m_TopBar; }
    TKivBitmap* TopImage() const { return m_TopImage; }
    TKivLabel* CaptionLabel() const { return m_CaptionLabel; }
    const std::vector<std::string>& Captions() const { return m_Captions; }

    // The entry under (x, y) of the menu becomes the hovered one.
    void TrackMouse(int32_t x, int32_t y);
    void DoMouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void ApplyBitmaps(TKivBitmaps* value) override;
    void ApplyFonts(TKivFonts* value) override;
    void ApplyColors(TKivColors* value) override;

private:
    void Rebuild();

    std::vector<uint8_t> m_Views;
    std::vector<std::string> m_Captions;
    std::vector<std::string> m_Names;
    std::string m_BaseName;
    TKivBitmap* m_Hovered = nullptr;  // one of the entries
    TKivBitmap* m_TopBar = nullptr;   // owned, as the entries
    TKivBitmap* m_TopImage = nullptr;
    TKivLabel* m_CaptionLabel = nullptr;
};

// One entry of the New drop-down: the keyword's icon and a caption.
class TNewPlaylistDropDownMenuItem : public TPaneMenuItem {
public:
    static constexpr int32_t ItemHeight = 30;

    TNewPlaylistDropDownMenuItem(TKivObjects* objects, int32_t index);

    int32_t Index() const { return m_Index; }
    void SetCaption(const std::string& value);

    void ApplyFonts(TKivFonts* value) override;

protected:
    void ShowLook(bool active) override;

private:
    int32_t m_Index;
};

// The keywords of the three entries, by index.
const char* NewPlaylistKeyword(int32_t index);

class TNewPlaylistDropDownMenu : public TMusicListViewPopupMenu {
public:
    static constexpr int32_t EntryCount = 3;

    explicit TNewPlaylistDropDownMenu(TKivObjects* objects = nullptr);
    ~TNewPlaylistDropDownMenu() override;
    void BeforeDestruction() override;

    int32_t SelectedIndex = -1;
    TNewPlaylistDropDownMenuItem* Item(int32_t index) const { return m_Items.at(size_t(index)); }
    TKivFonts* OwnFonts() const { return m_Fonts; }

    void TrackMouse(int32_t x, int32_t y);
    void DoMouseMove(TShiftState shift, int32_t x, int32_t y) override;

private:
    std::unique_ptr<TPopupMenuAssets> m_Assets;
    TKivFonts* m_Fonts = nullptr;                        // owned through m_Assets
    std::vector<TNewPlaylistDropDownMenuItem*> m_Items;  // owned
    TKivBitmap* m_Hovered = nullptr;
};
