#pragma once
// TVelmorIpc: KivPlayer's own bus node "Velmor" (client name and type). Other
// programs find KivPlayer through it, read where its windows are (property
// "GUI"), bring the panel forward, ask for the foreground and learn the
// desktop's auto-hide bars. KivTray closes it to end KivPlayer. While the
// suite's guide node "KivGuide" is open the panel is in guide mode.
//
// Commands (records: VelmorRecords.h):
//   "Close"               logged with the sender's name, then the node closes
//   "OnConfigurationChanged"  OnConfigurationChanged
//   "EdgeWindows"         the four auto-hide bars; X11 has none (a dock
//                         window reserves its strut instead), so 16 zero
//                         bytes: a call's reply, a notification's answer
//                         "OnEdgeWindows" to the sender
//   "Show"                OnShowPanel (the panel slides in)
//   "SetForegroundWindow" >= 4 bytes, a window id: while MainWindow is the
//                         foreground window the id gets the foreground
//                         (through the window layer, which refuses ids that
//                         name no window); answered 1 when it did, else 0: a
//                         call's reply, a notification's "OnSetForegroundWindow"
//                         to the sender. Shorter payloads: ignored, unanswered.
//   "Synchronize", "InvalidateDesktop"  OnDesktopStale (the panel's captured
//                         desktop background is stale)
// and the notifications "OnOpen" and "OnClose" of every node fire OnNodeOpened
// and OnNodeClosed; those of "KivGuide" switch GuideOpen and fire OnGuideState.
//
// Opening publishes "GUI" and runs the guide-language check (CheckGuideLanguage).
//
// Continued in IpcVelmor_Language.cpp (the guide-language check).
//
// Thread: the bus's thread, which is the main thread (the window layer's calls).

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Windowing/Windowing.h"
#include "Player/Nodes/VelmorRecords.h"
#include "SharedIpc/CustomNode.h"

using TVelmorNodeEvent = TMethod<void(TObject* Sender, PKivIpcMessage Message)>;
using TVelmorGuideEvent = TMethod<void(TObject* Sender, bool GuideOpen)>;

class TVelmorIpc : public TCustomNode {
public:
    explicit TVelmorIpc(TComponent* owner);

    bool GetOpened() const override { return m_Opened; }

    // The record "GUI" (PublishGUI sends it).
    TVelmorGUI& GUI() { return m_GUI; }
    const TVelmorGUI& GUI() const { return m_GUI; }
    // Sets "GUI" and notifies "OnGUI" with the same 72 bytes to every client.
    void PublishGUI();

    // The window whose being in front lets "SetForegroundWindow" act.
    void SetMainWindow(Platform::Windowing::TDesktopWindow window) { m_MainWindow = window; }
    Platform::Windowing::TDesktopWindow MainWindow() const { return m_MainWindow; }
    bool GuideOpen() const { return m_GuideOpen; }

    // The guide language under "\Software\Arvelon\KivPlayer\Behaviour" value
    // "GuideLanguage": an empty value takes the desktop's language when it is
    // supported, and anything unsupported becomes "EN". Registry failures are
    // swallowed.
    static void CheckGuideLanguage();
    // The desktop's language as "sLanguage" gives it: LC_MESSAGES, else LANG,
    // as the language code in upper case and the territory's first letter
    // ("zh_HK" gives "ZHH"); "" when neither is set.
    static std::string DesktopLanguage();
    // The table's code a language text matches ("" for none): its first two
    // characters, or for "ZH" its first three ("ZHH" matches "ZHHK"),
    // compared case-insensitively.
    static std::string MatchLanguage(const std::string& text);
    // The 24 languages of the guide.
    static const std::vector<std::string>& SupportedLanguages();

    TNotifyEvent OnConfigurationChanged;
    TVelmorNodeEvent OnNodeOpened;
    TVelmorNodeEvent OnNodeClosed;
    TVelmorGuideEvent OnGuideState;
    TNotifyEvent OnShowPanel;
    TNotifyEvent OnDesktopStale;

    static constexpr const char* GuideNodeName = "KivGuide";
    static constexpr const char* BehaviourKey = "\\Software\\Arvelon\\KivPlayer\\Behaviour";

protected:
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void IpcClose(TObject* sender, PKivIpcMessage message) override;
    void IpcOnOpen(TObject* sender, PKivIpcMessage message) override;
    void IpcOnClose(TObject* sender, PKivIpcMessage message) override;
    virtual void IpcConfigurationChanged(TObject* sender, PKivIpcMessage message);

private:
    void IpcEdgeWindows(TObject* sender, PKivIpcMessage message);
    void IpcShow(TObject* sender, PKivIpcMessage message);
    void IpcSetForegroundWindow(TObject* sender, PKivIpcMessage message);
    void IpcSynchronize(TObject* sender, PKivIpcMessage message);
    // A call gets data as its reply, a notification gets notification to its sender.
    void Answer(PKivIpcMessage message, const char* notification, const void* data, uint32_t size);

    bool m_Opened = false;
    bool m_GuideOpen = false;
    TVelmorGUI m_GUI{};
    Platform::Windowing::TDesktopWindow m_MainWindow = 0;
};
