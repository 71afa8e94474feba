#pragma once
// Unit FormKit: the suite's small dialogs. TModalForm is a dialog window (a
// TForm) whose controls the form draws itself with GDI text in the dialog
// font: labels, push buttons (one default, modal results), a read-only
// scrolling text and a one-line text field that can be masked for passwords.
// The message boxes (information, error, task-modal) are TModalForms built by
// CreateMessageBox.
//
// Keys: Tab moves the focus between the controls that take it; Enter clicks
// the focused button, else the default button; Escape clicks the cancel
// button, else ends the dialog with mrCancel; other keys and typed characters
// go to the focused control. A button clicked with the mouse is one pressed
// and released over it.
//
// Ownership: the form owns its controls; a control's Form is a back-link.
// Thread: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Forms.h"
#include "Platform/Gdi/Gdi.h"

// The class library's modal results.
enum : int32_t { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TModalForm;

class TDialogControl {
public:
    virtual ~TDialogControl() = default;
    virtual bool TabStop() const { return false; }
    virtual void Paint(Platform::Gdi::HDC dc, bool focused) = 0;
    // key becomes 0 when taken.
    virtual void KeyDown(uint16_t& key) { (void)key; }
    virtual void Char(char32_t c) { (void)c; }
    virtual void Click() {}
    virtual void Wheel(int32_t delta) { (void)delta; }

    Platform::Gdi::RECT Bounds{};
    bool Visible = true;
    TModalForm* Form = nullptr;  // non-owning back-link
};

class TDialogLabel : public TDialogControl {
public:
    void Paint(Platform::Gdi::HDC dc, bool focused) override;
    // "\n" starts a line; long lines wrap at spaces.
    std::string Caption;
};

enum class TDefaultButton { No, Yes };

class TDialogButton : public TDialogControl {
public:
    bool TabStop() const override { return true; }
    void Paint(Platform::Gdi::HDC dc, bool focused) override;
    // OnClick, then the form ends with ModalResult when it is not mrNone.
    void Click() override;
    void KeyDown(uint16_t& key) override;

    std::string Caption;  // "&Yes": the ampersand marks the access key, not shown
    bool Default = false;
    bool Cancel = false;
    int32_t ModalResult = mrNone;
    TNotifyEvent OnClick;
};

// Read-only lines of text with a vertical scroll bar. Lines are separated by
// "\r\n" (a lone "\n" too); the text ends without one.
class TDialogMemo : public TDialogControl {
public:
    void Paint(Platform::Gdi::HDC dc, bool focused) override;
    void KeyDown(uint16_t& key) override;
    void Wheel(int32_t delta) override;

    void SetText(const std::string& text);
    std::string Text() const;
    const std::vector<std::string>& Lines() const { return m_Lines; }
    void DeleteLine(size_t index);
    // The caret at the end of the text, the last line scrolled into view.
    void SelectEnd();
    int32_t SelStart() const { return m_SelStart; }
    int32_t SelLength() const { return m_SelLength; }
    void SetSelection(int32_t start, int32_t length);
    int32_t TopLine() const { return m_TopLine; }
    int32_t VisibleLines() const;
    void ScrollTo(int32_t topLine);

    bool TabStopEnabled = false;
    bool TabStop() const override { return TabStopEnabled; }
    Platform::Gdi::COLORREF Background = 0;

private:
    std::vector<std::string> m_Lines;
    int32_t m_TopLine = 0;
    int32_t m_SelStart = 0;
    int32_t m_SelLength = 0;
};

enum class TEditMask { Plain, Password };

// One line of typed text; a password field draws one mask character per
// character typed and never its text.
class TDialogEdit : public TDialogControl {
public:
    bool TabStop() const override { return true; }
    void Paint(Platform::Gdi::HDC dc, bool focused) override;
    void KeyDown(uint16_t& key) override;
    void Char(char32_t c) override;

    std::string Text;  // UTF-8
    TEditMask Mask = TEditMask::Plain;
    size_t MaxLength = 255;  // characters
    static constexpr const char* MaskCharacter = "*";
    // What the field draws.
    std::string ShownText() const;
};

class TModalForm : public TForm {
public:
    explicit TModalForm(TComponent* owner);
    ~TModalForm() override;
    void BeforeDestruction() override;

    void SetClientSize(int32_t width, int32_t height);
    TDialogLabel* AddLabel(const Platform::Gdi::RECT& bounds, const std::string& caption);
    TDialogButton* AddButton(const Platform::Gdi::RECT& bounds, const std::string& caption,
                             int32_t modalResult, TDefaultButton isDefault = TDefaultButton::No);
    TDialogMemo* AddMemo(const Platform::Gdi::RECT& bounds);
    TDialogEdit* AddEdit(const Platform::Gdi::RECT& bounds, TEditMask mask = TEditMask::Plain);
    // A control of a kind of the caller's own, after the others (drawn above them).
    template <class TControl>
    TControl* AddControl(const Platform::Gdi::RECT& bounds) {
        auto control = std::make_unique<TControl>();
        control->Bounds = bounds;
        control->Form = this;
        m_Controls.push_back(std::move(control));
        return static_cast<TControl*>(m_Controls.back().get());
    }

    const std::vector<std::unique_ptr<TDialogControl>>& Controls() const { return m_Controls; }
    TDialogControl* FocusedControl() const { return m_Focused; }
    void FocusControl(TDialogControl* control);
    TDialogButton* DefaultButton() const;
    // Redraws the controls (after a change from outside).
    void Refresh();
    // The dialog font (MS Sans Serif, 8 points), made on first use.
    Platform::Gdi::HFONT Font();
    // Line height of the dialog font.
    int32_t LineHeight();

    // Ends a showing with result (the modal loop, or a plain hide).
    void EndDialog(int32_t result);

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;
    void DoShow() override;

private:
    void Paint(TObject* sender);
    void KeyDown(uint16_t key);
    TDialogControl* ControlAt(int32_t x, int32_t y) const;
    void MoveFocus(int direction);

    std::vector<std::unique_ptr<TDialogControl>> m_Controls;
    TDialogControl* m_Focused = nullptr;    // one of m_Controls
    TDialogControl* m_Pressed = nullptr;    // one of m_Controls
    Platform::Gdi::HFONT m_Font = nullptr;  // owned
    int32_t m_LineHeight = 0;
};

enum class TMessageBoxKind { Information, Error, TaskModal };

// A message box over parent (nullptr: centred on the screen): the text and an
// OK button (default; Enter and Escape both answer mrOk). Task-modal boxes
// stay on top of every window. Not shown yet; the caller shows it modally
// and frees it (ShowMessageBox does both).
TModalForm* CreateMessageBox(TForm* parent, const std::string& caption, const std::string& text,
                             TMessageBoxKind kind);
int32_t ShowMessageBox(TForm* parent, const std::string& caption, const std::string& text,
                       TMessageBoxKind kind);
