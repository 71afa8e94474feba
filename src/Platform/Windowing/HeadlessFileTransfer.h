#pragma once
// The headless backend's file transfer: foreign drags and drops that a test
// scripts against registered windows, outgoing drags recorded and answered by
// the test, and an in-memory clipboard that holds the lists as text the way
// another program would see them.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Windowing/DragDropFiles.h"
#include "Platform/Windowing/UriList.h"

namespace Platform::Windowing {

class THeadlessFileTransfer : public TFileTransfer {
public:
    void Register(TWindow& window, TDragDropFilesEx* files) override;
    TDragResult RunDrag(TDragDropFilesEx& files) override;
    bool SetClipboardFiles(const std::vector<std::string>& paths) override;
    bool GetClipboardFiles(std::vector<std::string>& paths) override;

    // ---- foreign drags onto the process's windows ----
    enum class TDragStep { Enter, Over, Leave, Drop };
    struct TForeignStep {
        TDragStep Step = TDragStep::Over;
        POINT Point;  // client coordinates of the window
        TDragKeyState Keys = DragKeyLeft;
    };
    bool IsRegistered(const TWindow& window) const;
    // Another program drags uriList (as it would send it) over window,
    // offering effects; answers the effect the window gave at each step
    // (None: refused). An unregistered window refuses everything.
    std::vector<TDropEffects> ForeignDrag(TWindow& window, std::string_view uriList, TDropEffects offered,
                                          const std::vector<TForeignStep>& steps);

    // ---- outgoing drags ----
    struct TOutgoingDrag {
        std::vector<std::string> Files;
        std::string UriList;  // what another program receives
        TDropEffects Offered = DropEffectNone;
    };
    struct TSourceStep {
        bool EscapePressed = false;
        TDragKeyState Keys = DragKeyLeft;
    };
    // The next drags meet these steps (each asks the continue query; running
    // out of steps lets the button go) and a foreign target that takes the
    // effect TargetTakes (None: the pointer is over no target).
    void SetOutgoingScript(std::vector<TSourceStep> steps, TDropEffects targetTakes);
    const std::vector<TOutgoingDrag>& OutgoingDrags() const { return m_Outgoing; }

    // ---- the clipboard as other programs see it ----
    void SetClipboardText(TFileListFormat format, std::string text);
    std::string ClipboardText(TFileListFormat format) const;
    void ClearClipboard() { m_Clipboard.clear(); }

private:
    std::map<const TWindow*, TDragDropFilesEx*> m_Targets;
    std::vector<TOutgoingDrag> m_Outgoing;
    std::vector<TSourceStep> m_SourceSteps;
    TDropEffects m_TargetTakes = DropEffectNone;
    std::map<TFileListFormat, std::string> m_Clipboard;
};

}  // namespace Platform::Windowing
