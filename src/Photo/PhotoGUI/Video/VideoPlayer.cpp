#include "Photo/PhotoGUI/Video/VideoPlayer.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"

namespace Video = Platform::Video;
namespace Cap = Platform::Video::Capability;

namespace {

// An engine answer other than VideoOk.
class EVideoCall : public EKivException {
public:
    explicit EVideoCall(int32_t code)
        : EKivException("Video engine call failed (" + std::to_string(code) + ")") {}
};

void Check(int32_t result) {
    if (result != Video::VideoOk)
        throw EVideoCall(result);
}

// The interface answers 1 for code. A failing query counts as no.
template <class T>
bool Supports(T* intf, int32_t code) {
    if (!intf)
        return false;
    int32_t answer = 0;
    return intf->IsSupported(code, answer) == Video::VideoOk && answer == 1;
}
template <class T>
bool Supports(const std::shared_ptr<T>& intf, int32_t code) {
    return Supports(intf.get(), code);
}

bool EndsWithAvi(const std::string& name) {
    static const std::string Avi = ".avi";
    if (name.size() < Avi.size())
        return false;
    return std::equal(Avi.begin(), Avi.end(), name.end() - Avi.size(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

// ---- TIndeoDialogKiller ----

TIndeoDialogKiller::TIndeoDialogKiller() {
    bool existed = false;
    m_WakeEvent.Open("", false, false, existed);
}

TIndeoDialogKiller::~TIndeoDialogKiller() {
    m_WakeEvent.Close();
}

void TIndeoDialogKiller::SetActive(bool value) {
    {
        TKivLockGuard guard(m_Lock);
        m_Active = value;
    }
    if (value)
        m_WakeEvent.Signal();
}

bool TIndeoDialogKiller::Active() {
    TKivLockGuard guard(m_Lock);
    return m_Active;
}

// ---- TVideoPlayer: life cycle ----

TVideoPlayer::TVideoPlayer(TVideoEngineFactory factory) : m_Factory(std::move(factory)) {
    if (!m_Factory)
        m_Factory = [] { return Video::CreateVideoEngine(); };
    m_VideoWindow = nullptr;
    m_RequestedRate = 1.0;
    if (!CreateEngine()) {
        // The destructor does not run for a constructor that raises: let go
        // of what the attempt registered.
        CloseEngine();
        throw EKivException(std::string("Video Engine Creation Failed."));
    }
    SetVolume(100);
    m_PlayerStateNames = {GetString(TTextId::VideoPlayerEmpty),   GetString(TTextId::VideoStateUnknown),
                          GetString(TTextId::VideoPlayerPlaying), GetString(TTextId::VideoPlayerReady),
                          GetString(TTextId::VideoPlayerHalted),  GetString(TTextId::VideoPlayerEnded),
                          GetString(TTextId::VideoPlayerClosing), GetString(TTextId::VideoPlayerFailed)};
    m_SourceStateNames = {GetString(TTextId::VideoStateUnknown),  GetString(TTextId::VideoSourceCreated),
                          GetString(TTextId::VideoSourceWaiting), GetString(TTextId::VideoSourceOpening),
                          GetString(TTextId::VideoSourceReading), GetString(TTextId::VideoSourceOpened),
                          GetString(TTextId::VideoSourceClosed),  GetString(TTextId::VideoSourceFailed)};
    RestorePosition = 0;
    RestoreState = 0;
    m_MessageWindow = new TKivMessageWindow(nullptr);
    m_MessageWindow->OnMessage = TKivMessageEvent::Bind(this, &TVideoPlayer::MessageReceived);
    m_MessageWindow->Open();
}

TVideoPlayer::~TVideoPlayer() {
    CloseEngine();
    if (m_DialogKiller)
        m_DialogKiller->SetActive(false);
    FreeAndNil(m_DialogKiller);
    FreeAndNil(m_MessageWindow);
}

void TVideoPlayer::CreateDialogKiller() {
    if (!m_DialogKiller)
        m_DialogKiller = new TIndeoDialogKiller();
}

bool TVideoPlayer::CreateEngine() {
    try {
        m_Player = m_Factory();
        if (!m_Player)
            return false;
        m_AutoPlay = false;
        if (Supports(m_Player, Cap::EventManager)) {
            Check(m_Player->GetEventManager(m_EventManager));
            if (Supports(m_EventManager, Cap::Register))
                Check(m_EventManager->Register(this));
            if (Supports(m_EventManager, Cap::StartDelivery))
                Check(m_EventManager->StartDelivery());
        }
        if (Supports(m_Player, Cap::Controls)) {
            Check(m_Player->GetControls(m_Controls));
            if (Supports(m_Controls, Cap::SetOption))
                Check(m_Controls->SetOption(500));
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TVideoPlayer::CloseEngine() {
    try {
        CloseSource();
    } catch (...) {
    }
    ReleaseOwner();
    m_Source.reset();
    m_Attributes.reset();
    m_VideoControls.reset();
    m_AudioControls.reset();
    // The sink must be off the engine's list whatever else failed: the
    // engine may outlive this wrapper in another holder's hands.
    try {
        if (Supports(m_EventManager, Cap::Unregister))
            Check(m_EventManager->Unregister(this));
    } catch (...) {
    }
    m_EventManager.reset();
    m_Controls.reset();
    m_Player.reset();
}

void TVideoPlayer::CloseSource() {
    if (Supports(m_Controls, Cap::StopAndRelease)) {
        Check(m_Controls->StopAndRelease());
        m_AutoPlay = false;
    }
    if (Supports(m_Source, Cap::Close)) {
        Check(m_Source->Close());
        m_Source.reset();
    }
    m_Attributes.reset();
}

// ---- transport ----

void TVideoPlayer::Open(const std::string& fileName) {
    try {
        m_CanSeek = true;
        m_Started = false;
        int32_t reset = 0;
        if (m_Player)
            m_Player->NeedsReset(reset);  // the answer alone counts
        if (reset == 1) {
            CloseEngine();
            CreateEngine();
            SetVideoWindow(m_VideoWindow);
        }
        CloseSource();
        if (Supports(m_Player, Cap::OpenSource) && !fileName.empty()) {
            Check(m_Player->OpenSource(fileName, m_Source));
            if (Supports(m_Source, Cap::StartOpening))
                Check(m_Source->StartOpening());
        }
    } catch (...) {
    }
}

void TVideoPlayer::Pause() {
    try {
        if (Supports(m_Controls, Cap::Pause)) {
            m_AutoPlay = false;
            Check(m_Controls->Pause());
        }
    } catch (...) {
    }
}

void TVideoPlayer::Stop() {
    try {
        if (Supports(m_Controls, Cap::Stop))
            Check(m_Controls->Stop());
    } catch (...) {
    }
}

void TVideoPlayer::Play() {
    try {
        if (Supports(m_Controls, Cap::Play))
            Check(m_Controls->Play());
    } catch (...) {
    }
}

void TVideoPlayer::Run() {
    try {
        if (Supports(m_Controls, Cap::Run))
            Check(m_Controls->Run());
    } catch (...) {
    }
}

void TVideoPlayer::SetPosition(int64_t ms) {
    try {
        if (!m_Controls)
            return;
        if (ms == 0)
            Check(m_Controls->SetPosition(0));
        else if (Supports(m_Controls, Cap::SetPosition))
            Check(m_Controls->SetPosition(ms));
        if (OnProgress)
            OnProgress(this);
    } catch (...) {
    }
}

void TVideoPlayer::SetRate(double rate) {
    try {
        if (Supports(m_Controls, Cap::SetRate))
            Check(m_Controls->SetRate(rate));
    } catch (...) {
    }
}

int64_t TVideoPlayer::GetPosition() {
    try {
        if (Supports(m_Controls, Cap::GetPosition)) {
            int64_t ms = 0;
            Check(m_Controls->GetPosition(ms));
            return ms;
        }
    } catch (...) {
    }
    return -1;
}

int64_t TVideoPlayer::GetDuration() {
    try {
        if (Supports(m_Attributes, Cap::GetInt64)) {
            int64_t ms = 0;
            Check(m_Attributes->GetInt64(Video::AttributeDuration, ms));
            return std::min(ms, MaxDurationMs);
        }
    } catch (...) {
    }
    return 0;
}

double TVideoPlayer::GetRate() {
    try {
        if (Supports(m_Controls, Cap::GetRate)) {
            double rate = 1.0;
            Check(m_Controls->GetRate(rate));
            return rate;
        }
    } catch (...) {
    }
    return 1.0;
}

int32_t TVideoPlayer::TestedState() {
    try {
        if (Supports(m_Controls, Cap::GetState)) {
            int32_t state = -1;
            Check(m_Controls->GetState(state));
            return state;
        }
    } catch (...) {
    }
    return -1;
}

bool TVideoPlayer::IsPlaying() {
    return TestedState() == Video::PlayerPlaying;
}

bool TVideoPlayer::IsHalted() {
    return TestedState() == Video::PlayerHalted;
}

bool TVideoPlayer::IsEnded() {
    return TestedState() == Video::PlayerEnded;
}

uint8_t TVideoPlayer::GetPlayState() {
    try {
        if (!m_Controls)
            return VideoPlayState::None;
        int32_t state = -1;
        Check(m_Controls->GetState(state));
        uint8_t result = VideoPlayState::None;
        switch (state) {
            case Video::PlayerPlaying:
                result = VideoPlayState::Playing;
                break;
            case Video::PlayerReady:
            case Video::PlayerEnded:
                result = VideoPlayState::Paused;
                break;
            case Video::PlayerHalted:
                result = VideoPlayState::Halted;
                break;
            default:
                break;
        }
        if (result == VideoPlayState::Playing || result == VideoPlayState::Halted) {
            const double rate = GetRate();
            if (rate != 1.0)
                result = rate <= 0 ? VideoPlayState::Backward : VideoPlayState::FastForward;
        }
        return result;
    } catch (...) {
    }
    return VideoPlayState::None;
}

void TVideoPlayer::GetSourceName(std::string& name) {
    name.clear();
    try {
        if (Supports(m_Source, Cap::SourceName))
            Check(m_Source->GetName(name));
    } catch (...) {
        name.clear();
    }
}

// ---- video and sound ----

std::shared_ptr<Video::IVideoControls> TVideoPlayer::GetVideoControls() {
    if (!m_VideoControls && Supports(m_Player, Cap::VideoControls))
        Check(m_Player->GetVideoControls(m_VideoControls));
    return m_VideoControls;
}

std::shared_ptr<Video::IAudioControls> TVideoPlayer::GetAudioControls() {
    if (!m_AudioControls && Supports(m_Player, Cap::AudioControls))
        Check(m_Player->GetAudioControls(m_AudioControls));
    return m_AudioControls;
}

void TVideoPlayer::SetVideoWindow(Video::IVideoFrameSink* window) {
    try {
        if (window)
            m_VideoWindow = window;
        const auto controls = GetVideoControls();
        if (!controls)
            return;
        if (Supports(controls, Cap::SetOwner))
            Check(controls->SetOwner(window));
        if (Supports(controls, Cap::Show))
            Check(controls->Show());
    } catch (...) {
    }
}

void TVideoPlayer::ReleaseVideoControls() {
    // A released sink may be about to go: an engine made again later must
    // not be handed it.
    m_VideoWindow = nullptr;
    ReleaseOwner();
}

void TVideoPlayer::ReleaseOwner() {
    try {
        if (Supports(m_VideoControls, Cap::ReleaseOwner))
            Check(m_VideoControls->ReleaseOwner());
    } catch (...) {
    }
    m_VideoControls.reset();
}

void TVideoPlayer::SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    // The engine keeps the rectangle for its owner; the node is the owner
    // and places the picture itself.
    if (auto* node = dynamic_cast<TVideoNode*>(m_VideoWindow))
        node->SetVideoRect(left, top, width, height);
    try {
        const auto controls = GetVideoControls();
        if (Supports(controls, Cap::VideoRect))
            Check(controls->SetVideoRect(left, top, width, height));
    } catch (...) {
    }
}

void TVideoPlayer::RepaintVideo() {
    try {
        const auto controls = GetVideoControls();
        if (Supports(controls, Cap::Repaint))
            Check(controls->Repaint());
    } catch (...) {
    }
}

void TVideoPlayer::SetVolume(int32_t volume) {
    try {
        const auto controls = GetAudioControls();
        if (Supports(controls, Cap::Volume))
            Check(controls->SetVolume(volume));
    } catch (...) {
    }
}

// ---- callbacks ----

void TVideoPlayer::EndRestore() {
    if (!RestorePending)
        return;
    RestorePending = false;
    if (OnRestored)
        OnRestored(nullptr);
}

void TVideoPlayer::StateText(const std::array<std::string, 8>& names, int32_t state) {
    if (!OnStateText)
        return;
    const std::string text = state >= 0 && state < 8 ? names[size_t(state)] : std::string();
    OnStateText(this, text);
}

void TVideoPlayer::SourceStateChanged(Video::ISource* source, int32_t state) {
    try {
        if (m_DialogKiller)
            m_DialogKiller->SetActive(false);
        if (!source)
            return;
        int32_t current = -1;
        Check(source->GetState(current));
        if (current != state)
            return;
        const bool isCurrent = source == m_Source.get();
        if (state == Video::SourceOpened) {
            if (Supports(m_Source, Cap::Attributes)) {
                Check(m_Source->GetAttributes(m_Attributes));
                if (OnOpened)
                    OnOpened(this);
            }
            if (m_DialogKiller && Supports(source, Cap::SourceName)) {
                std::string name;
                Check(source->GetName(name));
                if (EndsWithAvi(name))
                    m_DialogKiller->SetActive(true);
            }
            // Only the current source is bound: one opened for an earlier
            // Open must not replace what the user asked for since.
            if (isCurrent && m_Controls && Supports(m_Player, Cap::Bind)) {
                Check(m_Controls->Bind(m_Source));
                m_AutoPlay = true;
            }
        } else if (state == Video::SourceFailed) {
            if (!isCurrent)
                return;
            EndRestore();
            if (OnFailed)
                OnFailed(this, m_Started ? 1 : 0);
            m_CanSeek = true;
        }
        StateText(m_SourceStateNames, state);
    } catch (...) {
    }
}

void TVideoPlayer::ApplyRestore() {
    if (!Supports(m_Controls, Cap::SetPosition))
        m_CanSeek = false;
    if (m_CanSeek && RestorePosition > 0)
        Check(m_Controls->SetPosition(RestorePosition));
    RestorePosition = 0;
    switch (RestoreState) {
        case VideoPlayState::Paused:
            Pause();
            break;
        case VideoPlayState::Halted:
            Stop();
            break;
        case VideoPlayState::FastForward:
        case VideoPlayState::Backward:
            if (m_CanSeek)
                SetRate(RestoreRate);
            break;
        default:
            break;
    }
    RestorePending = false;
    if (OnRestored)
        OnRestored(nullptr);
    RestoreState = 0;
}

void TVideoPlayer::StartPlayback() {
    try {
        if (!Supports(m_Controls, Cap::Run))
            return;
        m_Started = true;
        if (!RestorePending) {
            m_CanSeek = Supports(m_Controls, Cap::SetPosition);
            if (m_CanSeek && RestorePosition > 0)
                Check(m_Controls->SetPosition(RestorePosition));
        }
        if (OnStarted)
            OnStarted(this);
        Run();
    } catch (const std::exception& e) {
        DWriteLn(e.what());
    }
}

void TVideoPlayer::PlayerStateChanged(Video::IPlayerControls*, int32_t state) {
    try {
        if (m_DialogKiller)
            m_DialogKiller->SetActive(false);
        if (!m_Controls)
            return;
        int32_t current = -1;
        Check(m_Controls->GetState(current));
        if (current != state)
            return;
        switch (state) {
            case Video::PlayerPlaying:
                if (OnPlaying)
                    OnPlaying(this);
                if (!m_MessageWindow || !m_MessageWindow->GetActive() ||
                    !Platform::PostMessage(m_MessageWindow->GetHandle(), ProgressMessage, 0, 0)) {
                    if (OnProgress)
                        OnProgress(this);
                }
                if (RestorePending)
                    ApplyRestore();
                break;
            case Video::PlayerReady:
                if (m_AutoPlay) {
                    m_AutoPlay = false;
                    StartPlayback();
                }
                break;
            case Video::PlayerEnded:
                EndRestore();
                if (OnEnded)
                    OnEnded(this);
                break;
            case Video::PlayerFailed:
                EndRestore();
                if (OnFailed)
                    OnFailed(this, 2);
                break;
            default:
                break;
        }
        StateText(m_PlayerStateNames, state);
    } catch (...) {
    }
}

void TVideoPlayer::MessageReceived(TObject*, Platform::TMessage& msg, bool& handled) {
    if (msg.Msg != ProgressMessage)
        return;
    handled = true;
    if (OnProgress)
        OnProgress(this);
}
