#pragma once
// Unit KivLinkApplication: TKivLinkApplication, KivPlayer's main form. A thin
// dock window at a screen edge (an application bar, Platform/Windowing
// AppBar.h) that hosts the Velmor panel, owns the bus connection of the
// process (group "KivLinkPC") and the panel's node "Velmor", starts KivTray,
// turns keys, media keys and application commands into source commands,
// keeps the panel's windows stacked and closes the sources when the session
// ends.
//
// FormCreate, in order: the main form's flag cleared (the program runs its
// loop only once it is set again), no task-bar entry, the main-form
// reference and the program folder, the cursors, the bus with the node and
// its five commands, then only when the bus opened: the panel, the program
// table ("Velmor" this program, "Tray" KivTray) and KivTray started (30 s,
// else the application ends), the application's events, the flag, the
// media-key hook ("KeyboardHook", on when missing). A step that raises ends
// FormCreate with a log line.
//
// The panel is ready from its creation until FormClose, the session's end
// or FormDestroy; keys, messages and the poll act only while it is.
//
// The session's end (WM_QUERYENDSESSION, SIGTERM here) runs in order: the
// panel stops and is no longer ready, the sources' arrangement is saved, the
// source-control node closes, the loop is told to end; the form is freed by
// the program after the loop, never inside its own handler.
//
// Continued in KivLinkApplication_Keys.cpp (the local key map, the
// application-wide message handler, media keys and application commands) and
// KivLinkApplication_Bar.cpp (the bar's overrides, foreground and stacking,
// the form's other messages).
//
// Thread: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Forms.h"
#include "Graphics/KivBitmapTypes.h"
#include "Platform/Windowing/AppBar.h"
#include "Player/Velmor/VelmorUnit.h"

class TKivIpc;
class TVelmorIpc;
class TMMKeyboardHook;
class TPanelAssets;
struct TKivKeyRecord;

// What a key of the local key map does.
enum class TLocalKeyAction : uint8_t {
    None,
    Play,
    Exit,
    Stop,
    Rewind,
    StepUp,
    Wind,
    StepDown,
    Digit,
    ShiftDigit,
    VolumeUp,
    VolumeDown,
};

// What a media key or application command does.
enum class TMediaAction : uint8_t { None, Mute, VolumeDown, VolumeUp, StepUp, StepDown, Stop, Play };

// Whether the link hardware is there (the hook's volume keys act only then).
enum class TLinkHardware { Absent, Present };

class TKivLinkApplication : public TForm, public IVelmorHost, public Platform::Windowing::TAppBarListener {
public:
    static constexpr uint32_t RestackMessage = 3024;  // 0xBD0
    static constexpr uint32_t PanelMessage = 3025;    // 0xBD1
    static constexpr int TrayStartMs = 30000;
    static constexpr uint64_t MouseMoveAgeMs = 500;
    static constexpr uint64_t MouseClickAgeMs = 1000;
    static constexpr uint32_t CloseWaitMs = 400;
    static constexpr int32_t ClientWidth = 272;
    static constexpr int32_t ClientHeight = 118;
    static constexpr int32_t BarWidth = 68;
    static constexpr const char* ClassName = "TKivLinkApplication";

    // What the form is built with; the defaults are the program's.
    struct TOptions {
        std::string GroupName = "KivLinkPC";
        std::vector<std::string> Params;
        int TrayStartMs = TKivLinkApplication::TrayStartMs;
    };

    TKivLinkApplication(TComponent* owner, TOptions options);
    ~TKivLinkApplication() override;
    static TKivLinkApplication* Instance();

    // The form's three events.
    void FormCreate();
    void FormDestroy();
    void FormClose(TObject* sender, TCloseAction& action);
    void BeforeDestruction() override;

    // The bus opened and the panel was built: the loop is worth running.
    bool SetUpComplete() const { return m_SetUpComplete; }
    bool PanelReady() const { return m_PanelReady; }
    TVelmor* Panel() const { return m_Panel; }
    TKivIpc* Ipc() const { return m_Ipc.get(); }
    TVelmorIpc* PanelNode() const { return m_PanelNode; }
    TMMKeyboardHook* KeyboardHook() const { return m_KeyboardHook.get(); }
    Platform::Windowing::TAppBar* AppBar() const { return m_AppBar.get(); }
    const std::string& ProgramFolder() const { return m_ProgramFolder; }

    bool HasParam(const std::string& name) const;

    // ---- keys (KivLinkApplication_Keys.cpp) ----
    // The local key map's action for a key; digit: 0 to 9 for the digits.
    static TLocalKeyAction LocalKeyAction(uint16_t key, TShiftState shift, int32_t& digit);
    // The media action of an application command or hook command (8 to 14).
    static TMediaAction MediaActionOf(int32_t command);
    static const char* AppCommandName(int32_t command);
    // Whether a mouse message stamped time is too old at now to act on: a
    // move after MouseMoveAgeMs, a press or wheel after MouseClickAgeMs. The
    // difference is taken on 32 bits, so a wrap of the tick counter between
    // the two does not make a fresh message look ancient.
    static bool IsStaleMouse(uint32_t msg, uint64_t time, uint64_t now);
    // Key := 0 when the map consumed it (Alt+F4 first notes a user's close
    // and goes on unmapped).
    void HandleLocalKey(uint16_t& key, TShiftState shift);
    // The key record of "SourceControl"'s key-down: the shift state derived
    // as a key message's and the local key map applied.
    void HandleKeyDown(uint16_t& key, uint32_t keyData, int16_t shiftState, int16_t controlState,
                       uint32_t time);
    // "SourceControl"'s key-down event: a key that a source's window passed
    // on goes through HandleKeyDown and is answered as not handled.
    void SourceKeyDown(TObject* sender, const TKivKeyRecord* key, bool& handled);
    void ApplicationMessage(Platform::TMessage& message, bool& handled);
    void MultimediaKey(TObject* sender, int32_t command);
    // Runs a media action on the source list; false for None.
    bool RunMediaAction(TMediaAction action);
    TLinkHardware LinkHardware() const { return m_LinkHardware; }
    void SetLinkHardware(TLinkHardware value) { m_LinkHardware = value; }

    // ---- foreground and stacking (KivLinkApplication_Bar.cpp) ----
    void BringToForeground() override;
    void RestoreForeground() override;
    void PostRestack() override;
    void Restack();
    bool FrontClickPending() const { return m_FrontClickPending; }
    // The session's end (WM_QUERYENDSESSION).
    void QueryEndSession(bool logOff);
    bool FullScreenApp() const { return m_FullScreenApp; }

    // ---- IVelmorHost ----
    Platform::Windowing::TWindow& PanelWindow() override { return *Window(); }
    TForm* HostForm() override { return this; }
    TKivIpc* Bus() override { return m_Ipc.get(); }
    TVelmorIpc* Node() override { return m_PanelNode; }
    bool EdgeTaken(int edge) override;
    void SetBarFloating(bool floating) override;
    void ReserveStrip(int32_t dockSize, int32_t maxDockSize) override;
    void SetPollTimer(bool enabled) override;
    bool FullScreenApplication() override { return m_FullScreenApp; }
    void SetGiveBackWindow(Platform::Windowing::TDesktopWindow window) override {
        m_PreviousForeground = window;
    }
    Platform::Windowing::TDesktopWindow GiveBackWindow() override { return m_PreviousForeground; }
    void CloseMainForm() override { Close(); }
    void ShowMessage(TMessageBoxKind kind, const std::string& text) override;

    // ---- seams (tests; defaults act for real) ----
    // Ends the application (default: Terminate and quit the loop).
    std::function<void()> Terminate;

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;

private:
    // TAppBarListener
    void AppBarPoll() override;
    void AppBarForcedToDocked() override;
    void AppBarFullScreenApp(bool fullScreen) override;

    void CreateSteps();
    void LoadCursors();
    void ApplicationActivate(TObject* sender);
    void ApplicationDeactivate(TObject* sender);
    void NodeOpen(TObject* sender);
    void NodeClose(TObject* sender);
    void NodeOpened(TObject* sender, PKivIpcMessage message);
    void NodeClosed(TObject* sender, PKivIpcMessage message);
    void GuideState(TObject* sender, bool open);
    void ConfigurationChanged(TObject* sender);
    void ShowPanel(TObject* sender);
    void DesktopStale(TObject* sender);
    void PanelMouse(Platform::TMessage& message);
    void PowerBroadcast(Platform::TMessage& message);
    void UnhookApplication();
    TSources* SourcesIfReady() const;

    TOptions m_Options;
    std::string m_ProgramFolder;
    std::unique_ptr<TKivIpc> m_Ipc;
    TVelmorIpc* m_PanelNode = nullptr;  // owned as a component
    std::unique_ptr<TPanelAssets> m_Assets;
    TVelmor* m_Panel = nullptr;  // owned, freed in FormDestroy
    std::unique_ptr<TMMKeyboardHook> m_KeyboardHook;
    std::unique_ptr<Platform::Windowing::TAppBar> m_AppBar;
    Platform::Windowing::TDesktopWindow m_PreviousForeground = 0;  // 0: none
    bool m_Destroying = false;
    bool m_FullScreenApp = false;
    bool m_FrontClickPending = false;
    bool m_PanelReady = false;
    bool m_SetUpComplete = false;
    bool m_Hooked = false;
    bool m_Destroyed = false;
    TLinkHardware m_LinkHardware = TLinkHardware::Absent;
    TApplicationMessageEvent m_PreviousOnMessage;
};
