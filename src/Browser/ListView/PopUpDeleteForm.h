#pragma once
// Unit PopUpDeleteForm: the small borderless window the browser shows in the
// middle of the screen before it deletes an entry: a title line, a thin
// separator, a large "?", one or two lines of question and two buttons.
// TPopUpDeleteWindow is the window, TPopUpDeleteForm its content page.
//
// The window takes no input of its own: its creator fills the texts, moves
// the focus look between the buttons (SelectFirstButton / SelectSecondButton)
// and, when the user decides, reads the confirm button's Active flag, hides
// the window and frees it. At creation the cancel button holds the focus
// look, so confirming at once deletes nothing.
//
// Width: 575 in the fixed layout, else 2/5 of the first monitor's width on a
// screen of 4:3 or taller, a third on a wider one. The layout flag is
// unit-wide: CreateForMode sets it and it stays for later pop-ups (and
// re-layouts) until the next CreateForMode.
//
// Ownership: the window owns its root and page; the page owns its assets
// module, which owns the page's font set; the page's children go before the
// assets. Thread: main thread only (the layout flag included).

#include <cstdint>
#include <memory>
#include <string>

#include "Graphics/Forms.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivButton.h"

class TKivFonts;
class TPopupMenuAssets;

enum class EDeleteLayout : uint8_t { Flexible, Fixed };

// Whether the fixed-width layout is in force (set by CreateForMode).
extern bool DeletePopupFixedLayout;
int32_t GetDeletePopupWidth();

class TPopUpDeleteForm : public TKivBitmap {
public:
    static constexpr int32_t PageHeight = 190;
    // Raises EResNotFound when the pop-up's collections cannot be had.
    explicit TPopUpDeleteForm(TKivObjects* objects = nullptr);
    ~TPopUpDeleteForm() override;
    void BeforeDestruction() override;
    // Resized: the widths follow GetDeletePopupWidth again (the message label
    // W - 80 in either layout, its text filling the label's width).
    void DoBoundsChanged(bool moved, bool resized) override;

    // kindWord: the caller's literal "Group" or "File"; caption: the entry's.
    // Two-line wording: the question with the kind, the caption below it;
    // else one question for the marked entries and no caption.
    void SetTexts(const std::string& kindWord, const std::string& caption);
    void SelectFirstButton();
    void SelectSecondButton();

    TPopupMenuAssets* Assets() const { return m_Assets.get(); }
    TKivLabel* TitleLabel = nullptr;
    TKivLabel* MessageLabel = nullptr;
    TKivLabel* NameLabel = nullptr;
    TKivLabel* IconLabel = nullptr;
    TKivBitmap* Separator = nullptr;
    // Active: the user's choice to delete.
    TKivButton* ConfirmButton = nullptr;
    TKivButton* CancelButton = nullptr;
    bool TwoLineMessage = true;

    static constexpr uint32_t PageColour = 0x3C3C3C, SeparatorColour = 0x969696, FocusColour = 0xFFFFFF;

private:
    std::unique_ptr<TPopupMenuAssets> m_Assets;
    TKivFonts* m_Fonts = nullptr;  // owned by m_Assets
    bool m_Relayout = false;
};

class TPopUpDeleteWindow : public TForm {
public:
    static constexpr uint32_t FrameColour = 0x616161;
    // Sets the layout flag, then builds and shows the window.
    static TPopUpDeleteWindow* CreateForMode(TComponent* owner, EDeleteLayout layout);
    explicit TPopUpDeleteWindow(TComponent* owner);
    ~TPopUpDeleteWindow() override;
    // The page leaves the root before it is freed, then the root goes.
    void BeforeDestruction() override;

    // After re-parenting and filling the texts: the current width, the page
    // re-laid out, the window centred on the screen again and repainted.
    void UpdateLayout();

    TKivImage* Image() const { return Host(); }
    TKivBitmap* RootBitmap() const { return m_Root; }
    TPopUpDeleteForm* Page() const { return m_Page; }

private:
    TKivBitmap* m_Root = nullptr;        // owned
    TPopUpDeleteForm* m_Page = nullptr;  // owned
};
