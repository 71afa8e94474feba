#include "FakeVideoEngine.h"

#include <stdexcept>

using namespace Platform::Video;

namespace KivFakeVideo {

namespace {

// The piece of the engine one interface stands for; all answer from the script.
class TFakePart {
public:
    TFakePart(std::shared_ptr<TFakeVideoScript> script, std::string name)
        : m_Script(std::move(script)), m_Name(std::move(name)) {}

protected:
    int32_t Call(const std::string& call, const std::string& argument = "") {
        return m_Script->Call(m_Name + "." + call, argument);
    }
    int32_t Answer(int32_t code, int32_t& answer) {
        answer = m_Script->Capability(m_Name, code);
        return VideoOk;
    }
    std::shared_ptr<TFakeVideoScript> m_Script;
    std::string m_Name;
};

class TFakeAttributes final : public IAttributeCollection, private TFakePart {
public:
    explicit TFakeAttributes(std::shared_ptr<TFakeVideoScript> script)
        : TFakePart(std::move(script), "Attributes") {}
    int32_t GetInt64(int32_t id, int64_t& value) override {
        const int32_t result = Call("GetInt64", std::to_string(id));
        value = id == AttributeDuration ? m_Script->DurationMs : 0;
        return result;
    }
    int32_t IsSupported(int32_t code, int32_t& answer) override { return Answer(code, answer); }
};

class TFakeEvents final : public IPlayerEventManager, private TFakePart {
public:
    explicit TFakeEvents(std::shared_ptr<TFakeVideoScript> script) : TFakePart(std::move(script), "Events") {}
    int32_t Register(IPlayerEventSink* sink) override {
        const int32_t result = Call("Register");
        if (result == VideoOk)
            m_Script->Sink = sink;
        return result;
    }
    int32_t Unregister(IPlayerEventSink* sink) override {
        const int32_t result = Call("Unregister");
        if (result == VideoOk && m_Script->Sink == sink)
            m_Script->Sink = nullptr;
        return result;
    }
    int32_t StartDelivery() override { return Call("StartDelivery"); }
    int32_t IsSupported(int32_t code, int32_t& answer) override { return Answer(code, answer); }
};

class TFakeControls final : public IPlayerControls, private TFakePart {
public:
    explicit TFakeControls(std::shared_ptr<TFakeVideoScript> script)
        : TFakePart(std::move(script), "Controls") {}
    int32_t Bind(const std::shared_ptr<ISource>& source) override {
        std::string name;
        if (source)
            source->GetName(name);
        return Call("Bind", name);
    }
    int32_t StopAndRelease() override { return Call("StopAndRelease"); }
    int32_t GetPosition(int64_t& ms) override {
        ms = m_Script->PositionMs;
        return Call("GetPosition");
    }
    int32_t SetPosition(int64_t ms) override {
        const int32_t result = Call("SetPosition", std::to_string(ms));
        if (result == VideoOk)
            m_Script->PositionMs = ms;
        return result;
    }
    int32_t GetRate(double& rate) override {
        rate = m_Script->Rate;
        return Call("GetRate");
    }
    int32_t SetRate(double rate) override {
        const int32_t result = Call("SetRate", std::to_string(rate));
        if (result == VideoOk)
            m_Script->Rate = rate;
        return result;
    }
    int32_t SetOption(int32_t value) override { return Call("SetOption", std::to_string(value)); }
    int32_t Run() override { return Call("Run"); }
    int32_t Pause() override { return Call("Pause"); }
    int32_t Play() override { return Call("Play"); }
    int32_t Stop() override { return Call("Stop"); }
    int32_t GetState(int32_t& state) override {
        state = m_Script->PlayerState;
        return m_Script->Failing.count("Controls.GetState") ? VideoFailed : VideoOk;
    }
    int32_t IsSupported(int32_t code, int32_t& answer) override { return Answer(code, answer); }
};

class TFakeVideoControls final : public IVideoControls, private TFakePart {
public:
    explicit TFakeVideoControls(std::shared_ptr<TFakeVideoScript> script)
        : TFakePart(std::move(script), "Video") {}
    int32_t SetOwner(IVideoFrameSink* owner) override {
        const int32_t result = Call("SetOwner");
        if (result == VideoOk)
            m_Script->Owner = owner;
        return result;
    }
    int32_t ReleaseOwner() override {
        m_Script->Owner = nullptr;
        return Call("ReleaseOwner");
    }
    int32_t Show() override { return Call("Show"); }
    int32_t SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height) override {
        return Call("SetRect", std::to_string(left) + " " + std::to_string(top) + " " +
                                   std::to_string(width) + " " + std::to_string(height));
    }
    int32_t Repaint() override { return Call("Repaint"); }
    int32_t IsSupported(int32_t code, int32_t& answer) override { return Answer(code, answer); }
};

class TFakeAudioControls final : public IAudioControls, private TFakePart {
public:
    explicit TFakeAudioControls(std::shared_ptr<TFakeVideoScript> script)
        : TFakePart(std::move(script), "Audio") {}
    int32_t SetVolume(int32_t volume) override { return Call("SetVolume", std::to_string(volume)); }
    int32_t IsSupported(int32_t code, int32_t& answer) override { return Answer(code, answer); }
};

class TFakePlayer final : public IPlayer, private TFakePart {
public:
    explicit TFakePlayer(std::shared_ptr<TFakeVideoScript> script) : TFakePart(std::move(script), "Player") {}
    int32_t GetEventManager(std::shared_ptr<IPlayerEventManager>& manager) override {
        manager = std::make_shared<TFakeEvents>(m_Script);
        return Call("GetEventManager");
    }
    int32_t GetVideoControls(std::shared_ptr<IVideoControls>& controls) override {
        controls = std::make_shared<TFakeVideoControls>(m_Script);
        return Call("GetVideoControls");
    }
    int32_t GetControls(std::shared_ptr<IPlayerControls>& controls) override {
        controls = std::make_shared<TFakeControls>(m_Script);
        return Call("GetControls");
    }
    int32_t GetAudioControls(std::shared_ptr<IAudioControls>& controls) override {
        controls = std::make_shared<TFakeAudioControls>(m_Script);
        return Call("GetAudioControls");
    }
    int32_t OpenSource(const std::string& fileName, std::shared_ptr<ISource>& source) override {
        const int32_t result = Call("OpenSource", fileName);
        if (result != VideoOk)
            return result;
        auto made = std::make_shared<TFakeSource>(m_Script, fileName);
        m_Script->Sources.push_back(made);
        source = made;
        return result;
    }
    int32_t NeedsReset(int32_t& answer) override {
        answer = m_Script->NeedsReset;
        return Call("NeedsReset");
    }
    int32_t IsSupported(int32_t code, int32_t& answer) override { return Answer(code, answer); }
};

}  // namespace

int32_t TFakeVideoScript::Capability(const std::string& intf, int32_t code) const {
    const auto found = Capabilities.find({intf, code});
    return found == Capabilities.end() ? 1 : found->second;
}

int32_t TFakeVideoScript::Call(const std::string& name, const std::string& argument) {
    Log.push_back(argument.empty() ? name : name + " " + argument);
    return Failing.count(name) ? VideoFailed : VideoOk;
}

std::vector<std::string> TFakeVideoScript::Calls(const std::string& prefix) const {
    std::vector<std::string> result;
    for (const std::string& line : Log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            result.push_back(line);
    return result;
}

void TFakeVideoScript::FireSource(TFakeSource* source, int32_t state, bool keepState) {
    if (!keepState)
        source->State = state;
    if (Sink)
        Sink->SourceStateChanged(source, state);
}

void TFakeVideoScript::FirePlayer(int32_t state, bool keepState) {
    if (!keepState)
        PlayerState = state;
    if (Sink)
        Sink->PlayerStateChanged(nullptr, state);
}

std::shared_ptr<TFakeVideoScript> TFakeSource::Script() const {
    auto script = m_Script.lock();
    if (!script)
        throw std::logic_error("a fake source used after its script");
    return script;
}

int32_t TFakeSource::GetName(std::string& name) {
    name = m_Name;
    return Script()->Failing.count("Source.GetName") ? VideoFailed : VideoOk;
}

int32_t TFakeSource::StartOpening() {
    const int32_t result = Script()->Call("Source.StartOpening", m_Name);
    if (result == VideoOk)
        State = SourceOpening;
    return result;
}

int32_t TFakeSource::Close() {
    Closed = true;
    State = SourceClosed;
    return Script()->Call("Source.Close", m_Name);
}

int32_t TFakeSource::GetAttributes(std::shared_ptr<IAttributeCollection>& attributes) {
    attributes = std::make_shared<TFakeAttributes>(Script());
    return Script()->Call("Source.GetAttributes", m_Name);
}

int32_t TFakeSource::GetState(int32_t& state) {
    state = State;
    return VideoOk;
}

int32_t TFakeSource::IsSupported(int32_t code, int32_t& answer) {
    answer = Script()->Capability("Source", code);
    return VideoOk;
}

std::shared_ptr<IPlayer> MakeFakeVideoEngine(const std::shared_ptr<TFakeVideoScript>& script) {
    ++script->EnginesMade;
    return std::make_shared<TFakePlayer>(script);
}

}  // namespace KivFakeVideo
