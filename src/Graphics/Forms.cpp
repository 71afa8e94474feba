#include "Graphics/Forms.h"

#include <algorithm>
#include <vector>

namespace W = Platform::Windowing;

namespace {

// The live forms, for popup-parent links and deferred close requests.
std::vector<TForm*>& Forms() {
    static std::vector<TForm*> forms;
    return forms;
}

bool IsLive(const TForm* form) {
    return std::find(Forms().begin(), Forms().end(), form) != Forms().end();
}

}  // namespace

// ---- TForm ----

TForm::TForm(TComponent* owner) : TComponent(owner), m_Host(new TKivImage(this)) {
    // The application filter is in place before the first form takes input.
    Application();
    Forms().push_back(this);
    m_Host->OnWindowMessage = TApplicationMessageEvent::Bind(this, &TForm::WindowMessage);
    if (W::TWindow* window = Window())
        m_Styles = window->Styles();
}

TForm::~TForm() {
    Application().FormGone(this);
    if (!m_Destroying) {
        m_Destroying = true;
        std::erase(Forms(), this);
    }
    for (TForm* other : Forms())
        if (other->m_PopupParent == this)
            other->m_PopupParent = nullptr;
}

void TForm::BeforeDestruction() {
    Application().FormGone(this);
    if (!m_Destroying) {
        m_Destroying = true;
        if (OnDestroy)
            OnDestroy(this);
        if (m_Visible)
            m_Host->SetVisible(false);
        m_Visible = false;
        std::erase(Forms(), this);
        for (TForm* other : Forms())
            if (other->m_PopupParent == this)
                other->SetPopupParent(nullptr);
        m_Host->OnWindowMessage = TApplicationMessageEvent();
    }
    TComponent::BeforeDestruction();  // frees the host with the other components
    m_Host = nullptr;
}

void TForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (m_Host)
        m_Host->SetBounds(left, top, width, height);
}

int32_t TForm::Left() const {
    return Window() ? Window()->GetBoundsRect().left : 0;
}
int32_t TForm::Top() const {
    return Window() ? Window()->GetBoundsRect().top : 0;
}

void TForm::SetCaption(const std::string& value) {
    m_Caption = value;
    if (Window())
        Window()->SetTitle(value);
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    m_Styles.Borderless = value == TFormBorderStyle::None;
    m_Styles.FixedSize = value == TFormBorderStyle::Dialog;
    ApplyStyles();
}

void TForm::SetFormStyle(TFormStyle value) {
    m_Styles.TopMost = value == TFormStyle::StayOnTop;
    ApplyStyles();
}

void TForm::SetToolWindow(bool value) {
    m_Styles.ToolWindow = value;
    ApplyStyles();
}

void TForm::ApplyStyles() {
    if (Window())
        Window()->SetStyles(m_Styles);
}

void TForm::SetPopupParent(TForm* parent) {
    m_PopupParent = parent;
    if (Window())
        Window()->SetOwner(parent ? parent->Window() : nullptr);
}

void TForm::CentreOnMonitor() {
    if (Window())
        Window()->CentreOnMonitor();
}

void TForm::Show() {
    SetVisible(true);
}

void TForm::Hide() {
    SetVisible(false);
}

void TForm::SetVisible(bool value) {
    if (value == m_Visible || !m_Host)
        return;
    m_Visible = value;
    if (value) {
        if (m_Position == TFormPosition::DesktopCenter)
            CentreOnMonitor();
        else if (m_Position == TFormPosition::MainFormCenter) {
            if (m_PopupParent && m_PopupParent->Window() && Window())
                Window()->CentreOnWindow(*m_PopupParent->Window());
            else
                CentreOnMonitor();
        }
        m_Host->SetVisible(true);
        DoShow();
        SetFocus();
    } else {
        m_Host->SetVisible(false);
        if (m_Active && Window() && W::TWindow::ActiveWindow() == Window() && m_PopupParent &&
            m_PopupParent->Visible())
            m_PopupParent->SetFocus();
        DoHide();
    }
}

void TForm::ShowWithoutActivation() {
    if (m_Visible || !m_Host)
        return;
    m_Visible = true;
    m_Host->SetVisible(true);
    DoShow();
}

void TForm::HideWithoutActivation() {
    if (!m_Visible || !m_Host)
        return;
    m_Visible = false;
    m_Host->SetVisible(false);
    DoHide();
}

void TForm::InsertChildWindow(TKivImage* child) {
    if (child && child->Window() && Window())
        child->Window()->SetParent(Window());
}

void TForm::RemoveChildWindow(TKivImage* child) {
    if (child && child->Window())
        child->Window()->SetParent(nullptr);
}

void TForm::DoShow() {
    if (OnShow)
        OnShow(this);
}

void TForm::DoHide() {
    if (OnHide)
        OnHide(this);
}

void TForm::SetFocus() {
    if (m_Visible && Window())
        Window()->SetFocus();
}

void TForm::Close() {
    if (m_Modal) {
        m_ModalResult = 2;
        return;
    }
    TCloseAction action = TCloseAction::Hide;
    DoClose(action);
    if (action == TCloseAction::Hide)
        Hide();
    else if (action == TCloseAction::Free) {
        Hide();
        TObject::Free(this);
    }
}

void TForm::DoClose(TCloseAction& action) {
    if (OnClose)
        OnClose(this, action);
}

int TForm::ShowModal() {
    m_ModalResult = 0;
    m_Modal = true;
    Application().EnterModal();
    Show();
    try {
        while (m_Visible && m_ModalResult == 0 && !Application().Terminated()) {
            if (!Platform::ProcessMessages()) {
                // A WM_QUIT belongs to the main loop; the question is answered "cancel".
                Application().Terminate();
                break;
            }
            if (!m_Visible || m_ModalResult != 0 || Application().Terminated())
                break;
            Platform::WaitMessage();
        }
    } catch (...) {
        m_Modal = false;
        Application().LeaveModal();
        throw;
    }
    m_Modal = false;
    if (m_ModalResult == 0)
        m_ModalResult = 2;
    Hide();
    Application().LeaveModal();
    return m_ModalResult;
}

void TForm::WindowMessage(Platform::TMessage& message, bool& handled) {
    WndProc(message, handled);
}

void TForm::WndProc(Platform::TMessage& message, bool& handled) {
    switch (message.Msg) {
        case W::WM_ACTIVATE: {
            bool active = (message.WParam & 0xFFFF) != W::WA_INACTIVE;
            if (active == m_Active)
                return;
            m_Active = active;
            if (active && OnActivate)
                OnActivate(this);
            if (!active && OnDeactivate)
                OnDeactivate(this);
            return;
        }
        case W::WM_CLOSE:
            handled = true;
            if (Application().ModalLevel() > 0 && !m_Modal) {
                m_CloseDeferred = true;
                return;
            }
            Close();
            return;
        default:
            return;
    }
}

// ---- TApplication ----

TApplication::TApplication() {
    W::SetApplicationFilter(this);
    W::SetApplicationActivation(this);
}

TApplication::~TApplication() {
    if (W::ApplicationFilter() == this)
        W::SetApplicationFilter(nullptr);
    W::TApplicationActivation* current = W::SetApplicationActivation(nullptr);
    if (current != this)
        W::SetApplicationActivation(current);
}

void TApplication::ApplicationActivated() {
    if (OnActivate)
        OnActivate(nullptr);
}

void TApplication::ApplicationDeactivated() {
    if (OnDeactivate)
        OnDeactivate(nullptr);
}

void TApplication::SetToolWindow(bool value) {
    m_ToolWindow = value;
    if (m_MainForm)
        m_MainForm->SetToolWindow(value);
}

void TApplication::SetMainForm(TForm* form) {
    m_MainForm = form;
    if (form && m_ToolWindow)
        form->SetToolWindow(true);
}

void TApplication::Restore() {
    if (m_MainForm && m_MainForm->Window() && m_MainForm->Window()->IsMinimized())
        m_MainForm->Window()->Restore();
}

void TApplication::FormGone(TForm* form) {
    if (m_MainForm == form)
        m_MainForm = nullptr;
}

void TApplication::ProcessMessages() {
    if (!Platform::ProcessMessages())
        m_Terminated = true;
}

bool TApplication::FilterMessage(Platform::TMessage& message) {
    if (!OnMessage)
        return false;
    bool handled = false;
    OnMessage(message, handled);
    return handled;
}

void TApplication::LeaveModal() {
    if (m_ModalLevel > 0)
        --m_ModalLevel;
    if (m_ModalLevel > 0)
        return;
    // The close requests kept during the modal loops go out again, in order.
    std::vector<TForm*> forms = Forms();
    for (TForm* form : forms)
        if (IsLive(form) && form->m_CloseDeferred) {
            form->m_CloseDeferred = false;
            Platform::PostMessage(form->Handle(), W::WM_CLOSE, 0, 0);
        }
}

TApplication& Application() {
    static TApplication application;
    return application;
}
