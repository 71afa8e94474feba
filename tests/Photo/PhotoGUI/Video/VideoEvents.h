#pragma once
// The player wrapper's events as lines, for the video tests.

#include <string>
#include <vector>

#include "Photo/PhotoGUI/Video/VideoPlayer.h"

// The wrapper's events as "Name" lines, and the state texts as "Text:<text>".
class TEvents : public TObject {
public:
    void Bind(TVideoPlayer& player) {
        player.OnStateText = TVideoStateTextEvent::Bind(this, &TEvents::StateText);
        player.OnPlaying = TNotifyEvent::Bind(this, &TEvents::Playing);
        player.OnOpened = TNotifyEvent::Bind(this, &TEvents::Opened);
        player.OnProgress = TNotifyEvent::Bind(this, &TEvents::Progress);
        player.OnEnded = TNotifyEvent::Bind(this, &TEvents::Ended);
        player.OnStarted = TNotifyEvent::Bind(this, &TEvents::Started);
        player.OnFailed = TVideoFailedEvent::Bind(this, &TEvents::Failed);
        player.OnRestored = TNotifyEvent::Bind(this, &TEvents::Restored);
    }
    void StateText(TObject*, const std::string& text) { Lines.push_back("Text:" + text); }
    void Playing(TObject*) { Lines.push_back("Playing"); }
    void Opened(TObject*) { Lines.push_back("Opened"); }
    void Progress(TObject*) { Lines.push_back("Progress"); }
    void Ended(TObject*) { Lines.push_back("Ended"); }
    void Started(TObject*) { Lines.push_back("Started"); }
    void Failed(TObject*, int32_t code) { Lines.push_back("Failed " + std::to_string(code)); }
    void Restored(TObject* sender) { Lines.push_back(sender ? "Restored by someone" : "Restored"); }

    std::vector<std::string> Lines;
};
