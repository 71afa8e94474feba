#pragma once
// Unit MusicListViewEx: the list pane of the browser screens. TMusicListViewEx
// stacks a TMusicListHeader (view selector and its menu, caption, capacity
// text, busy sign, scroll arrow), the list and a TMusicListFooter (edit
// buttons, the press-and-hold "New" with its drop-down, capacity bar), with a
// separator line at the right edge. A pane whose list lacks the focus greys
// itself: its own font set and bitmap collection, which header and footer
// use, then map the normal looks to the grey ones.
//
// A concrete pane names the classes of its three parts (GetHeaderClass,
// GetListClass, GetFooterClass) and calls CreateParts at the end of its own
// constructor (a constructor cannot reach an override).
//
// The class is split by concern: MusicListViewEx.cpp (the pane),
// MusicListViewEx_Header.cpp (TMusicListHeader and its view menu),
// MusicListViewEx_Footer.cpp (TMusicListFooter and its New drop-down).
//
// Ownership: the pane owns its parts, lines and its own font set and bitmap
// collection; header and footer own their widgets and their open menu.
// Thread: main thread, like every node.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ListPane/ListPaneMenus.h"
#include "Browser/ListPane/ListPaneWidgets.h"
#include "Browser/ListView/MusicListView.h"
#include "Graphics/MusicDisplay.h"

class TKivMouseHook;
class TKivImage;
class TMusicListHeader;
class TMusicListFooter;

using TAllowEvent = TMethod<void(TObject* sender, bool& allow)>;
using TMusicListHeaderClass = TMusicListHeader* (*)(TKivObjects* objects);
using TMusicListFooterClass = TMusicListFooter* (*)(TKivObjects* objects);
using TMusicListViewClass = TMusicListView* (*)(TKivObjects* objects);

class TMusicListHeader : public TPresentKivDarkenBitmap {
public:
    static constexpr int32_t HeaderHeight = 68, MaxAnimationFrames = 64;
    static constexpr int32_t FontCaption = 26;

    explicit TMusicListHeader(TKivObjects* objects = nullptr);
    ~TMusicListHeader() override;
    void BeforeDestruction() override;

    // The name of a view, which makes its bitmap names ("View" + name).
    virtual std::string GetViewName(uint8_t view) const = 0;

    // Raises EKivFatal "%s.SetViews: Length(AKinds) <> Lenght(ACaptions)"
    // when the lengths differ; the selector shows with two or more captions.
    virtual void SetViews(const std::vector<uint8_t>& views, const std::vector<std::string>& captions);
    // A view not in Views changes nothing.
    virtual void SetView(uint8_t view);
    virtual void SelectView(uint8_t view);
    // Text 1007 is shown as text 1153.
    virtual void SetCaption(const std::string& text);
    virtual std::string GetCaption() const;
    // The index of the shown caption in Captions, -1 when absent.
    virtual int32_t IndexOfCaption() const;
    // A short notice at the header's end (an edit's result); cleared: hidden.
    void ShowNotice(const std::string& text);
    void ClearNotice();
    std::string Notice() const;
    virtual void SetDisplayMode(uint8_t mode);
    virtual void SetFlagA(uint8_t value);
    virtual void SetFlagB(uint8_t value);
    virtual void SetCaptionClickable(uint8_t value);
    // Stores the mode; derived headers lay themselves out for it.
    virtual void DisplayModeChanged(uint8_t mode);

    virtual void IconMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void ShowViewMenu();
    // A capture lost with the menu still open closes it without a choice.
    virtual void IconCaptureRelease(TObject* sender, TKivBitmap* next);
    virtual void IconMouseMove(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    // Window coordinates; acts only while the view menu is open.
    virtual void HookMouseUp(TObject* sender, TKivBitmap* node, TMouseButton button, TShiftState shift,
                             int32_t x, int32_t y, bool& handled);

    void ApplyFonts(TKivFonts* value) override;
    void ApplyBitmaps(TKivBitmaps* value) override;
    void SetControl(TKivBitmapHost* value) override;
    void ChangePresent(bool value) override;

    uint8_t DisplayMode() const { return m_DisplayMode; }
    uint8_t FlagA() const { return m_FlagA; }
    uint8_t FlagB() const { return m_FlagB; }
    uint8_t CaptionClickable() const { return m_CaptionClickable; }
    uint8_t View() const { return m_View; }
    const std::string& BaseName() const { return m_BaseName; }
    const std::vector<uint8_t>& Views() const { return m_Views; }
    const std::vector<std::string>& ViewNames() const { return m_ViewNames; }
    const std::vector<std::string>& Captions() const { return m_Captions; }
    const std::vector<TKivBitmap*>& AnimationFrames() const { return m_Frames; }
    TKivButton* ViewSelector() const { return m_ViewSelector; }
    TMusicViewIcon* ViewIcon() const { return m_ViewIcon; }
    TKivLabel* CaptionLabel() const { return m_CaptionLabel; }
    TKivLabel* NoticeLabel() const { return m_NoticeLabel; }
    TCapacityBarLabel* CapacityLabel() const { return m_CapacityLabel; }
    TBusyAnimation* Busy() const { return m_Busy; }
    TDisplayScrollButton* ScrollDownButton() const { return m_ScrollDown; }
    TMusicSelectView* ViewMenu() const { return m_ViewMenu; }
    TKivMouseHook* MouseHook() const { return m_MouseHook.get(); }

    uint8_t ChosenView = 0;
    int32_t ChosenIndex = -1;
    TAllowEvent OnBeforeViewMenu;
    TKivNotifyEvent OnViewSelected;

private:
    void CloseViewMenu();

    uint8_t m_DisplayMode = 0;
    uint8_t m_FlagA = 0;
    uint8_t m_FlagB = 0;
    uint8_t m_CaptionClickable = 0;
    uint8_t m_View = 0;
    std::string m_BaseName;
    std::vector<uint8_t> m_Views;
    std::vector<std::string> m_ViewNames;
    std::vector<std::string> m_Captions;
    std::vector<TKivBitmap*> m_Frames;     // the collection's images
    TKivButton* m_ViewSelector = nullptr;  // owned, as every widget below
    TMusicViewIcon* m_ViewIcon = nullptr;
    TKivLabel* m_CaptionLabel = nullptr;
    TKivLabel* m_NoticeLabel = nullptr;
    TCapacityBarLabel* m_CapacityLabel = nullptr;
    TBusyAnimation* m_Busy = nullptr;
    TDisplayScrollButton* m_ScrollDown = nullptr;
    TMusicSelectView* m_ViewMenu = nullptr;  // owned while open
    std::unique_ptr<TKivMouseHook> m_MouseHook;
};

class TMusicListFooter : public TPresentKivDarkenBitmap {
public:
    static constexpr int32_t FooterHeight = 68, MenuCaptionCount = 3;
    static constexpr int32_t FontLabel = 26;
    // The footer's buttons in the order they are laid out.
    enum class EButton : uint8_t { ShowList, HideList, ShowEdit, HideEdit, New, Delete, Hide, Show };
    static constexpr int32_t ButtonCount = 8;

    explicit TMusicListFooter(TKivObjects* objects = nullptr);
    ~TMusicListFooter() override;
    void BeforeDestruction() override;

    virtual void SetDisplayMode(uint8_t mode);
    virtual void SetFlagA(uint8_t value);
    virtual void SetFlagB(uint8_t value);
    virtual void SetFlagC(uint8_t value);
    // Stores the mode; derived footers lay themselves out for it.
    virtual void DisplayModeChanged(uint8_t mode);
    // Index 0 to 2; others are ignored ("" when read).
    std::string GetMenuCaption(int32_t index) const;
    void SetMenuCaption(int32_t index, const std::string& text);

    virtual void NewMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void NewCaptureRelease(TObject* sender, TKivBitmap* next);
    virtual void NewMouseMove(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    virtual void NewMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);

    void DoBoundsChanged(bool moved, bool resized) override;
    void ApplyFonts(TKivFonts* value) override;
    void ChangePresent(bool value) override;

    uint8_t DisplayMode() const { return m_DisplayMode; }
    uint8_t FlagA() const { return m_FlagA; }
    uint8_t FlagB() const { return m_FlagB; }
    uint8_t FlagC() const { return m_FlagC; }
    TKivButton* Button(EButton which) const { return m_Buttons[size_t(which)]; }
    TNewButton* NewButton() const { return m_New; }
    TCapacityBar* CapacityBar() const { return m_CapacityBar; }
    TDisplayScrollButton* ScrollUpButton() const { return m_ScrollUp; }
    TKivLabel* Label() const { return m_Label; }
    TNewPlaylistDropDownMenu* NewMenu() const { return m_NewMenu; }

    int32_t ChosenIndex = -1;
    TAllowEvent OnBeforeNewMenu;
    TKivNotifyEvent OnNewMenuItem;

private:
    void CloseNewMenu();

    uint8_t m_DisplayMode = 0;
    uint8_t m_FlagA = 0;
    uint8_t m_FlagB = 0;
    uint8_t m_FlagC = 0;
    std::array<TKivButton*, ButtonCount> m_Buttons{};  // owned, as every widget below
    TNewButton* m_New = nullptr;                       // also in m_Buttons
    TCapacityBar* m_CapacityBar = nullptr;
    TDisplayScrollButton* m_ScrollUp = nullptr;
    TKivLabel* m_Label = nullptr;
    std::array<std::string, MenuCaptionCount> m_MenuCaptions;
    TNewPlaylistDropDownMenu* m_NewMenu = nullptr;  // owned while open
};

class TMusicListViewEx : public TPresentKivBitmap {
public:
    static constexpr int32_t FrameColorKey = 22;
    static constexpr uint32_t InactiveColor = 0x464646, SeparatorStartColor = 0xFF0000;
    // The own font keys and, for an inactive pane, the parent's keys they take.
    static constexpr std::array<int32_t, 9> FontKeys{0, 1, 2, 3, 26, 29, 5, 48, 50};
    static constexpr std::array<int32_t, 9> InactiveFontKeys{17, 18, 17, 18, 27, 30, 19, 49, 51};
    // The own keys whose fonts take the pane's text background.
    static constexpr std::array<int32_t, 7> BackgroundFontKeys{0, 1, 2, 3, 26, 5, 48};

    explicit TMusicListViewEx(TKivObjects* objects = nullptr);
    ~TMusicListViewEx() override;
    void BeforeDestruction() override;

    virtual TMusicListHeaderClass GetHeaderClass() const = 0;
    virtual TMusicListViewClass GetListClass() const = 0;
    virtual TMusicListFooterClass GetFooterClass() const = 0;

    // Grey looks while inactive, the normal ones while active.
    virtual void UpdateLayout(bool active);
    // The list or its in-place editor has the focus.
    bool ListActive() const;

    void ChangePresent(bool value) override;
    // 0 normal .. 255 black, for header, footer, list and the coloured lines.
    virtual void SetDarken(uint8_t value);
    void ApplyColors(TKivColors* value) override;
    void ApplyFonts(TKivFonts* value) override;
    void ApplyBitmaps(TKivBitmaps* value) override;

    void SetShown(bool value);
    bool IsShown() const { return Visible(); }
    void SetDisplayMode(uint8_t mode);
    void SetFlagA(uint8_t value);
    void SetFlagB(uint8_t value);
    uint8_t GetHeaderFlag() const;
    bool HasView(uint8_t view) const;

    TMusicListHeader* Header() const { return m_Header; }
    TMusicListView* List() const { return m_List; }
    TMusicListFooter* Footer() const { return m_Footer; }
    TKivDarkenBitmap* Separator() const { return m_Separator; }
    // Top coloured, top black, bottom coloured, bottom black; nullptr until
    // the first presented layout.
    const std::array<TKivBitmap*, 4>& FrameLines() const { return m_FrameLines; }
    TKivBitmap* RightLine() const { return m_RightLine; }
    TKivFonts* OwnFonts() const { return m_OwnFonts; }
    TKivBitmaps* OwnBitmaps() const { return m_OwnBitmaps; }
    uint8_t Darken() const { return m_Darken; }

    TMusicListView::TColourListNameEvent OnGetColourListName;
    TMusicListView::TSkipEntryUnderEvent OnSkipEntryUnder;
    TMusicListView::TSkipEntryEvent OnSkipEntry;

protected:
    // Makes header, list and footer from the three classes; once only.
    void CreateParts();

private:
    void PartMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void ListFocusChanged(TObject* sender, TKivBitmap* other);
    void RelayColourListName(int32_t index, std::string& name);
    bool RelaySkipEntryUnder(const TDbId& entry, const TDbId& parent);
    bool RelaySkipEntry(const TDbId& entry);
    void ColorLines(uint32_t color);
    void FreeParts();

    TKivFonts* m_OwnFonts = nullptr;          // owned
    TKivBitmaps* m_OwnBitmaps = nullptr;      // owned
    TKivDarkenBitmap* m_Separator = nullptr;  // owned, as the parts and lines
    TMusicListHeader* m_Header = nullptr;
    TMusicListView* m_List = nullptr;
    TMusicListFooter* m_Footer = nullptr;
    std::array<TKivBitmap*, 4> m_FrameLines{};
    TKivBitmap* m_RightLine = nullptr;
    uint8_t m_Darken = 0;
};
