#pragma once
// Unit Forms: the one form layer every top-level window of the suite derives
// from. TForm is a top-level window holding a node tree: its host window is a
// TKivImage the form owns, whose window messages the form sees first
// (activation, close requests). TApplication is the process's loop side:
// the application-wide message handler OnMessage, which sees every key and
// mouse message of the process before its window does, ProcessMessages and
// the modal loops of ShowModal.
//
// Modal loops run on the main loop: ShowModal shows the form and dispatches
// until the form hides or gets a ModalResult, or the application terminates.
// A close request (WM_CLOSE) that reaches another form while a modal loop
// runs is kept and delivered again once the outermost modal loop has ended,
// so closing the main window under a question neither tears the question's
// owner down beneath it nor gets lost.
//
// Construction is two steps, so that what a descendant overrides runs:
// TForm::Create<T>(...) runs the constructor, then Initialise (virtual; a
// form builds its parts there, through its own factories), then
// AfterConstruction. A form whose Initialise raises is freed and the error
// passes on. Shutting down: DoClose (Close's overridable step, which decides
// the close action), BeforeDestruction (the form is still whole), then the
// destructors.
//
// Ownership: a form is a component (freed by its owner); it owns its host
// window. Links to other forms (popup parent) are non-owning and dropped when
// that form goes.
//
// Thread: main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Graphics/KivImage.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/Windowing.h"

// Dialog: a frame with a title bar that the user cannot resize.
enum class TFormBorderStyle { Sizeable, None, Dialog };
enum class TFormStyle { Normal, StayOnTop };
// MainFormCenter: over the popup parent (a dialog's main form), on its monitor;
// on the monitor's centre when the form has no popup parent.
enum class TFormPosition { Designed, DesktopCenter, MainFormCenter };
enum class TCloseAction { None, Hide, Free };

using TCloseEvent = TMethod<void(TObject* sender, TCloseAction& action)>;
using TApplicationMessageEvent = TMethod<void(Platform::TMessage& message, bool& handled)>;

class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Builds a form of class T in two steps (see above).
    template <class T, class... TArgs>
    static T* Create(TArgs&&... args) {
        T* form = new T(std::forward<TArgs>(args)...);
        try {
            form->Initialise();
            form->AfterConstruction();
        } catch (...) {
            TObject::Free(form);
            throw;
        }
        return form;
    }
    // The second construction step: every virtual operation is the final one.
    virtual void Initialise() {}
    // After Initialise.
    virtual void AfterConstruction() {}
    // Fires OnDestroy, hides the window and leaves the form list.
    void BeforeDestruction() override;

    // The host window of the form's node tree (owned by the form).
    TKivImage* Host() const { return m_Host; }
    // nullptr (0) once the form is being destroyed.
    Platform::Windowing::TWindow* Window() const { return m_Host ? m_Host->Window() : nullptr; }
    Platform::TWindowHandle Handle() const { return m_Host ? m_Host->Handle() : 0; }

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    int32_t Left() const;
    int32_t Top() const;
    int32_t Width() const { return m_Host ? m_Host->Width() : 0; }
    int32_t Height() const { return m_Host ? m_Host->Height() : 0; }
    void SetColor(uint32_t value) { m_Host->SetColor(value); }
    uint32_t Color() const { return m_Host ? m_Host->GetColor() : 0; }
    void SetCaption(const std::string& value);
    const std::string& Caption() const { return m_Caption; }

    // Desktop presentation: frame, stacking, task-bar entry.
    void SetBorderStyle(TFormBorderStyle value);
    void SetFormStyle(TFormStyle value);
    // A tool window has no task-bar entry.
    void SetToolWindow(bool value);
    const Platform::Windowing::TWindowStyles& WindowStyles() const { return m_Styles; }
    // DesktopCenter and MainFormCenter place the form whenever it is shown.
    void SetPosition(TFormPosition value) { m_Position = value; }
    TFormPosition Position() const { return m_Position; }
    // The form stays above parent and is grouped with it; nullptr none.
    void SetPopupParent(TForm* parent);
    TForm* PopupParent() const { return m_PopupParent; }
    // Centres the form on its monitor now.
    void CentreOnMonitor();

    void Show();
    void Hide();
    void SetVisible(bool value);
    // Shows resp. hides the window without moving the keyboard focus (a
    // hidden form hands it to nobody).
    void ShowWithoutActivation();
    void HideWithoutActivation();
    // Makes child a child window of the form (its bounds become relative to
    // the form's client area); nullptr parent makes it top-level again.
    void InsertChildWindow(TKivImage* child);
    static void RemoveChildWindow(TKivImage* child);
    bool Visible() const { return m_Visible; }
    // Asks OnClose (default Hide; Free when the form is not shown modally
    // frees it); a modal form gets ModalResult 2 (cancel) instead.
    void Close();
    // Shows the form and runs a loop until it hides or gets a ModalResult;
    // answers the ModalResult (2 when it merely hid).
    int ShowModal();
    void SetModalResult(int32_t value) { m_ModalResult = value; }
    int32_t ModalResult() const { return m_ModalResult; }
    bool IsModal() const { return m_Modal; }
    // Gives the form the keyboard focus (activates it).
    void SetFocus();
    bool Active() const { return m_Active; }
    // A close request waits for the modal loops to end.
    bool CloseDeferred() const { return m_CloseDeferred; }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;

protected:
    // Close's step that decides what happens: fires OnClose. A descendant
    // may change action and must call this one.
    virtual void DoClose(TCloseAction& action);
    // Every message of the host window, first. The form handles WM_ACTIVATE
    // (OnActivate / OnDeactivate) and WM_CLOSE (Close, or deferred).
    virtual void WndProc(Platform::TMessage& message, bool& handled);
    virtual void DoShow();
    virtual void DoHide();

private:
    friend class TApplication;
    void WindowMessage(Platform::TMessage& message, bool& handled);
    void ApplyStyles();

    TKivImage* m_Host;  // owned as a component; nullptr once freed with the others
    std::string m_Caption;
    Platform::Windowing::TWindowStyles m_Styles;
    TFormPosition m_Position = TFormPosition::Designed;
    TForm* m_PopupParent = nullptr;  // non-owning; cleared when it goes
    bool m_Visible = false;
    bool m_Active = false;
    bool m_Modal = false;
    bool m_CloseDeferred = false;
    bool m_Destroying = false;
    int32_t m_ModalResult = 0;
};

class TApplication final : public Platform::Windowing::TMessageFilter,
                           public Platform::Windowing::TApplicationActivation {
public:
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Sees every key and mouse message of the process before its window;
    // setting Handled swallows it. Whoever replaces it keeps the previous
    // handler and puts it back.
    // This is the application-wide message hook.
    TApplicationMessageEvent OnMessage;
    // The process as a whole gained resp. lost the keyboard focus (a focus
    // move between the process's own windows is neither).
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // The program's parameters without the program's own name, as given.
    void SetParams(std::vector<std::string> params) { m_Params = std::move(params); }
    const std::vector<std::string>& Params() const { return m_Params; }

    // The main form (not owned; cleared when it goes). A program that builds
    // its main form hidden clears ShowMainForm and sets it when the form may
    // be shown.
    void SetMainForm(TForm* form);
    TForm* MainForm() const { return m_MainForm; }
    bool ShowMainForm = true;
    // No task-bar button and no system menu for the program. This platform
    // has no window of the application's own: the flag goes to the main
    // form's window when it is set or changed.
    void SetToolWindow(bool value);
    bool ToolWindow() const { return m_ToolWindow; }
    // Undoes a minimise of the main form.
    void Restore();

    // Dispatches what is pending without waiting.
    void ProcessMessages();
    // Ends the modal loops and marks the application as ending.
    void Terminate() { m_Terminated = true; }
    bool Terminated() const { return m_Terminated; }
    // What the program's main answers when the loop ends (a failed start sets 1).
    int32_t ExitCode = 0;
    // For a test that builds several programs' forms in one process.
    void ResetTerminated() { m_Terminated = false; }
    // How many modal loops are running.
    int32_t ModalLevel() const { return m_ModalLevel; }

    bool FilterMessage(Platform::TMessage& message) override;
    void ApplicationActivated() override;
    void ApplicationDeactivated() override;

private:
    friend class TForm;
    void EnterModal() { ++m_ModalLevel; }
    void LeaveModal();
    void FormGone(TForm* form);

    std::vector<std::string> m_Params;
    TForm* m_MainForm = nullptr;
    bool m_ToolWindow = false;

    int32_t m_ModalLevel = 0;
    bool m_Terminated = false;
};

// The process's application object (made at first use).
TApplication& Application();
