#include "Player/App/KivLinkApplication.h"

#include <exception>
#include <filesystem>

#include "Graphics/Assets/GraphicsManager.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Process.h"
#include "Platform/Text/TextUtils.h"
#include "Player/App/MMKeyboardHook.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "Player/Nodes/IpcVelmor.h"
#include "Player/Panel/VelmorAssets.h"
#include "SharedIpc/KivIPC.h"

namespace W = Platform::Windowing;

namespace {

TKivLinkApplication* g_Instance = nullptr;

// The panel's cursors are the toolkit's first 14 (ids 20, 21 and 1 to 12):
// the text beam and the hand after them are nothing KivPlayer shows.
constexpr size_t PanelCursorCount = 14;

}  // namespace

TKivLinkApplication::TKivLinkApplication(TComponent* owner, TOptions options)
    : TForm(owner), m_Options(std::move(options)) {
    Terminate = [] {
        Application().Terminate();
        Platform::PostQuitMessage(0);
    };
    SetCaption("KivPlayer Velmor");
    SetBorderStyle(TFormBorderStyle::None);
    SetFormStyle(TFormStyle::StayOnTop);
    SetBounds(0, 0, ClientWidth, ClientHeight);
    OnClose = TCloseEvent::Bind(this, &TKivLinkApplication::FormClose);
}

TKivLinkApplication::~TKivLinkApplication() {
    if (g_Instance == this)
        g_Instance = nullptr;
}

TKivLinkApplication* TKivLinkApplication::Instance() {
    return g_Instance;
}

bool TKivLinkApplication::HasParam(const std::string& name) const {
    const std::string wanted = UpperCase(name);
    for (const std::string& param : m_Options.Params)
        if (UpperCase(param) == wanted)
            return true;
    return false;
}

void TKivLinkApplication::LoadCursors() {
    TGraphicsManager::LoadCursorTable(this,
                                      std::span(TGraphicsManager::CursorEntries).first(PanelCursorCount),
                                      "TVelmorAssetsForm.DataModuleCreate: Failed to load cursor \"%s\"");
}

void TKivLinkApplication::FormCreate() {
    Application().ShowMainForm = false;
    try {
        CreateSteps();
    } catch (const std::exception& e) {
        // The original swallowed these silently; a start that stops half-way
        // is worth a line.
        DWriteLn(this, std::string("FormCreate: ") + e.what());
    } catch (...) {
        DWriteLn(this, "FormCreate: unknown exception");
    }
}

void TKivLinkApplication::CreateSteps() {
    Application().SetToolWindow(true);
    SetToolWindow(true);
    if (W::TWindow* window = Window()) {
        window->SetClassName(ClassName);
        m_AppBar = std::make_unique<W::TAppBar>(*window, *this);
    }
    g_Instance = this;
    Application().SetMainForm(this);
    m_ProgramFolder = Platform::ExecutableFolder();
    std::error_code error;
    std::filesystem::current_path(m_ProgramFolder, error);
    LoadCursors();

    m_Ipc = std::make_unique<TKivIpc>(nullptr);
    m_Ipc->SetGroupName(m_Options.GroupName);
    m_PanelNode = new TVelmorIpc(this);
    TVelmorGUI& gui = m_PanelNode->GUI();
    gui.PanelShown = 0;
    gui.MainWindow = Window() ? static_cast<int32_t>(Window()->DesktopWindow()) : 0;
    gui.Valid = 1;
    if (Window())
        m_PanelNode->SetMainWindow(Window()->DesktopWindow());
    m_PanelNode->OnOpen = TNotifyEvent::Bind(this, &TKivLinkApplication::NodeOpen);
    m_PanelNode->OnClose = TNotifyEvent::Bind(this, &TKivLinkApplication::NodeClose);
    m_PanelNode->OnNodeOpened = TVelmorNodeEvent::Bind(this, &TKivLinkApplication::NodeOpened);
    m_PanelNode->OnNodeClosed = TVelmorNodeEvent::Bind(this, &TKivLinkApplication::NodeClosed);
    m_PanelNode->OnGuideState = TVelmorGuideEvent::Bind(this, &TKivLinkApplication::GuideState);
    m_PanelNode->OnConfigurationChanged =
        TNotifyEvent::Bind(this, &TKivLinkApplication::ConfigurationChanged);
    m_PanelNode->OnShowPanel = TNotifyEvent::Bind(this, &TKivLinkApplication::ShowPanel);
    m_PanelNode->OnDesktopStale = TNotifyEvent::Bind(this, &TKivLinkApplication::DesktopStale);
    m_PanelNode->SetIpc(m_Ipc.get());
    if (!m_Ipc->Open() || !m_Ipc->GetActive())
        return;

    m_Assets = LoadPanelAssets();
    m_Panel = new TVelmor(*this, *m_Assets, TVelmor::ReadSwitches(m_Options.Params));
    m_PanelReady = true;
    if (TIpcVelmorSourceControl* control =
            m_Panel->Sources() ? m_Panel->Sources()->GetSourceControl() : nullptr)
        control->OnKeyDown = TKivNodeKeyEvent::Bind(this, &TKivLinkApplication::SourceKeyDown);
    if (TTriangleForm* triangle = m_Panel->Triangle(); triangle && triangle->Window())
        gui.TriangleWindow = static_cast<int32_t>(triangle->Window()->DesktopWindow());
    m_PanelNode->PublishGUI();

    m_Ipc->RegisterClients("Velmor", Platform::ExecutablePath());
    m_Ipc->RegisterClients("Tray", "KivTray.exe");
    if (!m_Ipc->StartClient("Tray", "", m_Options.TrayStartMs)) {
        DWriteLn(this, "FormCreate: KivTray did not attach");
        Terminate();
        return;
    }

    Application().OnActivate = TNotifyEvent::Bind(this, &TKivLinkApplication::ApplicationActivate);
    Application().OnDeactivate = TNotifyEvent::Bind(this, &TKivLinkApplication::ApplicationDeactivate);
    m_PreviousOnMessage = Application().OnMessage;
    Application().OnMessage = TApplicationMessageEvent::Bind(this, &TKivLinkApplication::ApplicationMessage);
    m_Hooked = true;
    Application().ShowMainForm = true;
    m_SetUpComplete = true;

    bool hook = true;
    if (!ReadPlayerBool("KeyboardHook", hook))
        hook = true;
    if (hook) {
        m_KeyboardHook = std::make_unique<TMMKeyboardHook>(
            m_LinkHardware == TLinkHardware::Present ? TVolumeKeys::Grab : TVolumeKeys::Leave);
        m_KeyboardHook->OnKey = TMMKeyEvent::Bind(this, &TKivLinkApplication::MultimediaKey);
    }
    // Session notices come from the power service (SIGTERM, logind) as
    // WM_QUERYENDSESSION; there is no registration of terminal sessions.
}

void TKivLinkApplication::UnhookApplication() {
    if (!m_Hooked)
        return;
    m_Hooked = false;
    Application().OnActivate = TNotifyEvent();
    Application().OnDeactivate = TNotifyEvent();
    Application().OnMessage = m_PreviousOnMessage;
}

void TKivLinkApplication::FormDestroy() {
    if (m_Destroyed)
        return;
    m_Destroyed = true;
    m_PanelReady = false;
    UnhookApplication();
    m_Destroying = true;
    if (m_KeyboardHook) {
        m_KeyboardHook->OnKey = TMMKeyEvent();
        m_KeyboardHook.reset();
    }
    if (m_AppBar)
        m_AppBar->SetSlideTimer(false);
    if (m_Panel) {
        TVelmor* panel = m_Panel;
        m_Panel = nullptr;
        if (TIpcVelmorSourceControl* control =
                panel->Sources() ? panel->Sources()->GetSourceControl() : nullptr)
            control->OnKeyDown = TKivNodeKeyEvent();
        TObject::Free(panel);
    }
    if (m_PanelNode) {
        m_PanelNode->OnClose = TNotifyEvent();
        m_PanelNode->SetIpc(nullptr);
    }
    if (m_Ipc) {
        m_Ipc->Close();
        m_Ipc.reset();
    }
    m_Assets.reset();
}

void TKivLinkApplication::BeforeDestruction() {
    FormDestroy();
    TForm::BeforeDestruction();
    m_AppBar.reset();
    if (Application().MainForm() == this)
        Application().SetMainForm(nullptr);
}

void TKivLinkApplication::FormClose(TObject*, TCloseAction& action) {
    // Closing the main form ends the program; the program frees the form once
    // the loop has ended, not inside the close request's own handler.
    action = TCloseAction::None;
    if (m_KeyboardHook)
        m_KeyboardHook->OnKey = TMMKeyEvent();
    m_PanelReady = false;
    // The panel's stop: its page 2 then page 0, the wait, the slide out.
    if (m_Panel)
        m_Panel->ShutDown();
    Terminate();
}

void TKivLinkApplication::QueryEndSession(bool logOff) {
    DWriteLn(this, logOff ? "WmQueryEndSession: LogOff" : "WmQueryEndSession: Shutdown");
    if (m_Panel) {
        m_PanelReady = false;
        m_Panel->ShutDown();
        if (TSources* sources = m_Panel->Sources()) {
            sources->SaveConfig();
            if (TIpcVelmorSourceControl* control = sources->GetSourceControl())
                control->Close();
        }
    }
    if (m_Destroying)
        DWriteLn(this, "WmQueryEndSession: Destroying while destroying!");
    // The form is freed by the program once the loop has ended: freeing it
    // here would pull the window out from under the handler that runs.
    Terminate();
}

TSources* TKivLinkApplication::SourcesIfReady() const {
    return m_Panel && m_PanelReady ? m_Panel->Sources() : nullptr;
}

void TKivLinkApplication::ShowMessage(TMessageBoxKind kind, const std::string& text) {
    ShowMessageBox(this, Caption(), text, kind);
}

// ---- the node's events ----

void TKivLinkApplication::NodeOpen(TObject*) {
    TVelmorIpc::CheckGuideLanguage();
}

void TKivLinkApplication::NodeClose(TObject*) {
    // KivTray closes "Velmor" when it ends: so does KivPlayer.
    if (!m_Destroying)
        Terminate();
}

void TKivLinkApplication::NodeOpened(TObject*, PKivIpcMessage) {}

void TKivLinkApplication::NodeClosed(TObject*, PKivIpcMessage) {}

void TKivLinkApplication::GuideState(TObject*, bool open) {
    if (m_Panel && m_PanelReady)
        m_Panel->SetGuideState(open);
}

void TKivLinkApplication::ConfigurationChanged(TObject*) {
    if (m_Panel && m_PanelReady) {
        m_Panel->LoadSettings();
        m_Panel->Invalidate();
    }
}

void TKivLinkApplication::ShowPanel(TObject*) {
    if (m_Panel && m_PanelReady)
        m_Panel->SlideAuto(TVelmor::TForce::Yes, TVelmor::TShow::Yes);
}

void TKivLinkApplication::DesktopStale(TObject*) {
    if (m_Panel && m_PanelReady)
        m_Panel->Invalidate();
}

void TKivLinkApplication::ApplicationActivate(TObject*) {
    PostRestack();
    if (m_Panel)
        m_Panel->PublishGUI();
}

void TKivLinkApplication::ApplicationDeactivate(TObject*) {
    PostRestack();
    if (m_Panel)
        m_Panel->PublishGUI();
}
