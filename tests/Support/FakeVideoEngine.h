#pragma once
// A scripted video engine for the player wrapper's tests: every interface of
// Platform/Video's engine, answering from one shared script. A test sets the
// capabilities an interface reports, the states, position, rate and duration
// the engine answers and the calls that fail, then plays the engine's
// callbacks into the registered sink synchronously, and reads back the calls
// the wrapper made, in order, from the log.
//
// Log lines: "<Interface>.<Call>[ <argument>]", e.g. "Controls.SetPosition 5000",
// "Source.Open c:\\a.avi", "Video.SetRect 0 0 640 480". Interfaces:
// Player, Events, Controls, Source, Attributes, Video, Audio.
//
// Thread: the test's thread only.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Video/VideoEngine.h"

namespace KivFakeVideo {

class TFakeSource;

struct TFakeVideoScript {
    // IsSupported answers: 1 unless set here, per (interface, code).
    std::map<std::pair<std::string, int32_t>, int32_t> Capabilities;
    // Calls (as logged, without argument) that answer VideoFailed.
    std::set<std::string> Failing;
    std::vector<std::string> Log;

    int32_t PlayerState = Platform::Video::PlayerEmpty;
    int64_t PositionMs = 0;
    double Rate = 1.0;
    int64_t DurationMs = 10'000;
    int32_t NeedsReset = 0;
    // How many engines the factory made.
    int32_t EnginesMade = 0;

    Platform::Video::IPlayerEventSink* Sink = nullptr;
    Platform::Video::IVideoFrameSink* Owner = nullptr;
    // Every source opened, oldest first (kept alive for stale callbacks).
    std::vector<std::shared_ptr<TFakeSource>> Sources;

    void SetCapability(const std::string& intf, int32_t code, int32_t answer) {
        Capabilities[{intf, code}] = answer;
    }
    int32_t Capability(const std::string& intf, int32_t code) const;
    // Logs the call; VideoFailed when it is among Failing.
    int32_t Call(const std::string& name, const std::string& argument = "");
    // The log lines that start with prefix, in order.
    std::vector<std::string> Calls(const std::string& prefix = "") const;

    // The engine's callbacks: the source's or the player's state is set
    // first unless keepState, so that the wrapper's re-read agrees (keepState
    // plays a stale report).
    void FireSource(TFakeSource* source, int32_t state, bool keepState = false);
    void FirePlayer(int32_t state, bool keepState = false);
    TFakeSource* LastSource() const { return Sources.empty() ? nullptr : Sources.back().get(); }
};

class TFakeSource final : public Platform::Video::ISource {
public:
    TFakeSource(const std::shared_ptr<TFakeVideoScript>& script, std::string name)
        : m_Script(script), m_Name(std::move(name)) {}
    int32_t GetName(std::string& name) override;
    int32_t StartOpening() override;
    int32_t Close() override;
    int32_t GetAttributes(std::shared_ptr<Platform::Video::IAttributeCollection>& attributes) override;
    int32_t GetState(int32_t& state) override;
    int32_t IsSupported(int32_t code, int32_t& answer) override;

    int32_t State = Platform::Video::SourceCreated;
    bool Closed = false;

private:
    // Weak: the script keeps every source it opened.
    std::shared_ptr<TFakeVideoScript> Script() const;

    std::weak_ptr<TFakeVideoScript> m_Script;
    std::string m_Name;
};

// An engine on the script. Each call makes a new one (an engine made again
// after NeedsReset is another engine on the same script).
std::shared_ptr<Platform::Video::IPlayer> MakeFakeVideoEngine(
    const std::shared_ptr<TFakeVideoScript>& script);

}  // namespace KivFakeVideo
