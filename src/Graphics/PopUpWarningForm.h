#pragma once
// Unit PopUpWarningForm: the suite's modal warning. TPopUpWarningForm is the
// panel (title, "?" icon, message, optional "Do not show this message again"
// tick box, up to three text buttons); TPopUpWrngWindow is the borderless,
// top-most tool window that shows it, centred on its monitor, and is worked
// with the mouse or with Tab, Left, Right, Enter and Escape.
//
// The owner makes the window once, sets OnChoice and OnCancel and calls
// ShowWarning per question. While the window is up it owns the application's
// message handler (Application().OnMessage): every key press of the process
// without Shift, Ctrl or Alt goes to HandleKey. The handler it replaced is
// kept once per showing and put back when the window hides, however often
// ShowWarning ran in between.
//
// When Button2's caption is the product name the window stays hidden after
// ShowWarning and the owner shows it modally (ShowModal on the main loop).
//
// Ownership: the window owns its panel; the panel owns its assets module and
// its font set.
// Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Graphics/Forms.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivButton.h"

class TKivFonts;
class TPopupMenuAssets;

// The pop-up's width for a screen of screenWidth x screenHeight: 2/5 of the
// width on 4:3 or taller screens, else a third (integer division).
int32_t GetPopupWidth(int32_t screenWidth, int32_t screenHeight);
// The same for the process's screen.
int32_t GetPopupWidth();

class TPopUpWarningForm : public TKivBitmap {
public:
    // Raises EResNotFound when the pop-up's collections cannot be had.
    explicit TPopUpWarningForm(TKivObjects* objects = nullptr);
    ~TPopUpWarningForm() override;
    void BeforeDestruction() override;

    // Relayout on a resize: width W; 220 high with the tick box, else 190;
    // the buttons' top margin 145 with the tick box, else 115.
    void DoBoundsChanged(bool moved, bool resized) override;

    // Shows the highlight (the RA state image) of button alone.
    void ShowHighlight(TKivButton* button);
    void HideButtonHighlights();
    // Whether button's highlight is shown (for the owner and tests).
    static bool HighlightShown(const TKivButton* button);

    TPopupMenuAssets* Assets() const { return m_Assets.get(); }
    TKivLabel* TitleLabel = nullptr;
    TKivLabel* TextLabel = nullptr;
    TKivLabel* IconLabel = nullptr;
    TKivBitmap* Separator = nullptr;
    bool Ticked = false;
    TKivButton* Button1 = nullptr;
    TKivButton* Button2 = nullptr;
    TKivButton* Button3 = nullptr;
    TKivButton* CheckboxButton = nullptr;

private:
    void CheckboxClick(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void ButtonEnter(TObject* sender, TKivBitmap* node);
    void ButtonLeave(TObject* sender, TKivBitmap* node);
    TKivButton* AsTextButton(TObject* sender) const;

    std::unique_ptr<TPopupMenuAssets> m_Assets;
    TKivFonts* m_Fonts = nullptr;  // owned by m_Assets
    bool m_Relayout = false;
};

// Makes the panel of a pop-up window: TPopUpWarningForm or a descendant.
using TPopUpPanelClass = TPopUpWarningForm* (*)(TKivObjects* objects);
TPopUpWarningForm* CreatePopUpWarningForm(TKivObjects* objects);

class TPopUpWrngWindow : public TForm {
public:
    // The stored form: no border, stay on top, a tool window, centred on the
    // desktop; colour $616161 shows as a 2-pixel frame round the panel.
    TPopUpWrngWindow(TComponent* owner, TPopUpPanelClass panelClass);
    static TPopUpWrngWindow* CreateWindow(TComponent* owner,
                                          TPopUpPanelClass panelClass = CreatePopUpWarningForm) {
        return new TPopUpWrngWindow(owner, panelClass);
    }
    ~TPopUpWrngWindow() override;
    void BeforeDestruction() override;

    enum class TButton3 { Hidden, Shown };
    enum class TCheckbox { Hidden, Shown };
    void ShowWarning(const std::string& title, const std::string& text, const std::string& button1Caption,
                     const std::string& button2Caption, TButton3 button3, TCheckbox checkbox);
    void LayoutWindow();

    // The application's message handler while the window is up.
    void AppMessage(Platform::TMessage& message, bool& handled);
    // Tab, Right, Left, Enter and Escape while the window is visible; the
    // key becomes 0 when taken.
    void HandleKey(uint16_t& key);

    void Button1Click(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void Button2Click(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void Button3Click(TObject* sender, TShiftState shift, int32_t x, int32_t y);

    TKivBitmap* Root() const { return m_Root; }
    TPopUpWarningForm* Panel() const { return m_Panel; }
    const std::string& ChosenCaption() const { return m_ChosenCaption; }
    // Whether AppMessage is the application's handler now.
    bool HookInstalled() const { return m_HookInstalled; }
    const TApplicationMessageEvent& SavedOnMessage() const { return m_SavedOnMessage; }

    TNotifyEvent OnChoice;
    TNotifyEvent OnCancel;

    // The help page a "DETAILS" third button opens.
    static constexpr const char* HelpAddress = "https://help.kivmedia.example/warnings";

private:
    void FormShow(TObject* sender);
    void FormHide(TObject* sender);
    void FormDeactivate(TObject* sender);
    void Choose(TKivButton* button);
    void DeactivateButtons();
    void MoveHighlight(int direction);
    TKivButton* FirstActiveButton() const;

    TKivBitmap* m_Root = nullptr;          // owned
    TPopUpWarningForm* m_Panel = nullptr;  // owned
    std::string m_ChosenCaption;
    TApplicationMessageEvent m_SavedOnMessage;
    bool m_HookInstalled = false;
};
