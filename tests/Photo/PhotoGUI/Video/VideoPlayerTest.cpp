// The player wrapper on the scripted engine: the exact calls it makes at
// creation, on Open and in each callback, the capability checks, the guarded
// defaults, the restore sequence, the failure codes and the dialog switch.

#include "Photo/PhotoGUI/Video/VideoPlayer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeVideoEngine.h"
#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivTest.h"
#include "Platform/Classes/Exception.h"
#include "VideoEvents.h"

using namespace Platform::Video;
using KivFakeVideo::TFakeVideoScript;
using Strings = std::vector<std::string>;

namespace {

// A frame sink that is never fed: only its identity counts here.
class TSink final : public IVideoFrameSink {
public:
    void PresentFrame(const TVideoFrame&) override {}
};

class VideoPlayerTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Script = std::make_shared<TFakeVideoScript>();
    }
    void TearDown() override {
        m_Player.reset();
        KivTest::TearDown();
    }

    TVideoPlayer& MakePlayer() {
        auto script = m_Script;
        m_Player.reset(new TVideoPlayer([script] { return KivFakeVideo::MakeFakeVideoEngine(script); }));
        m_Events.Bind(*m_Player);
        return *m_Player;
    }

    // Open, source opened, ready (which starts playback): the wrapper's
    // whole way to a running video; the log and the events start afresh.
    void OpenAndStart(const std::string& name) {
        m_Player->Open(name);
        m_Script->FireSource(m_Script->LastSource(), SourceOpened);
        m_Script->FirePlayer(PlayerReady);
        m_Script->Log.clear();
        m_Events.Lines.clear();
    }

    void Pump() { m_Player->MessageWindow()->ProcessMessages(); }

    struct TFreePlayer {
        void operator()(TVideoPlayer* p) const { TObject::Free(p); }
    };
    std::shared_ptr<TFakeVideoScript> m_Script;
    std::unique_ptr<TVideoPlayer, TFreePlayer> m_Player;
    TEvents m_Events;
};

TEST_F(VideoPlayerTest, CreationSetsUpTheEngineInOrderAndClosingLetsGo) {
    MakePlayer();
    EXPECT_EQ(m_Script->Log, (Strings{"Player.GetEventManager", "Events.Register", "Events.StartDelivery",
                                      "Player.GetControls", "Controls.SetOption 500",
                                      "Player.GetAudioControls", "Audio.SetVolume 100"}));
    EXPECT_NE(m_Script->Sink, nullptr);
    EXPECT_EQ(m_Player->PlayerStateNames()[2], "Playing");
    EXPECT_EQ(m_Player->SourceStateNames()[7], "Cannot be opened");
    m_Script->Log.clear();
    m_Player.reset();
    EXPECT_EQ(m_Script->Log, (Strings{"Controls.StopAndRelease", "Events.Unregister"}));
    EXPECT_EQ(m_Script->Sink, nullptr) << "the sink is off the engine's list";
}

// No engine, or an engine whose set-up fails, raises the one text; the sink
// registered before the failure is taken off again.
TEST_F(VideoPlayerTest, AnEngineThatCannotBeSetUpRaisesTheCreationText) {
    for (const char* failing : {"", "Events.StartDelivery", "Player.GetControls", "Controls.SetOption"}) {
        SCOPED_TRACE(failing);
        m_Script = std::make_shared<TFakeVideoScript>();
        if (*failing)
            m_Script->Failing.insert(failing);
        auto script = m_Script;
        const bool noEngine = !*failing;
        try {
            TObject::Free(new TVideoPlayer([script, noEngine]() -> std::shared_ptr<IPlayer> {
                return noEngine ? nullptr : KivFakeVideo::MakeFakeVideoEngine(script);
            }));
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Video Engine Creation Failed.");
        }
        EXPECT_EQ(m_Script->Sink, nullptr);
    }
}

TEST_F(VideoPlayerTest, OpenStartsOpeningAndAnEmptyNameOnlyCloses) {
    MakePlayer();
    m_Script->Log.clear();
    m_Player->Open("C:\\a.mpg");
    EXPECT_EQ(m_Script->Log, (Strings{"Player.NeedsReset", "Controls.StopAndRelease",
                                      "Player.OpenSource C:\\a.mpg", "Source.StartOpening C:\\a.mpg"}));
    m_Script->Log.clear();
    m_Player->Open("");
    EXPECT_EQ(m_Script->Log,
              (Strings{"Player.NeedsReset", "Controls.StopAndRelease", "Source.Close C:\\a.mpg"}));
    std::string name = "x";
    m_Player->GetSourceName(name);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(m_Events.Lines.empty());
}

// An engine that asks to be made again is made again inside Open and gets
// the video window back before the file opens.
TEST_F(VideoPlayerTest, AnEngineThatNeedsAResetIsMadeAgainWithTheWindow) {
    MakePlayer();
    TSink sink;
    m_Player->SetVideoWindow(&sink);
    m_Script->NeedsReset = 1;
    m_Script->Log.clear();
    m_Player->Open("C:\\b.mpg");
    EXPECT_EQ(m_Script->EnginesMade, 2);
    EXPECT_EQ(m_Script->Owner, &sink);
    const Strings calls = m_Script->Calls("Video.");
    EXPECT_EQ(calls, (Strings{"Video.ReleaseOwner", "Video.SetOwner", "Video.Show"}));
    EXPECT_EQ(m_Script->Calls("Player.OpenSource"), (Strings{"Player.OpenSource C:\\b.mpg"}));
}

// The whole way of one file: opened (attributes, bind), ready (started,
// run), playing (progress deferred to the loop), ended; a state text after
// each accepted callback.
TEST_F(VideoPlayerTest, CallbacksOfOnePlaybackGiveTheEventsInOrder) {
    MakePlayer();
    m_Player->Open("C:\\c.mpg");
    m_Script->Log.clear();
    m_Script->FireSource(m_Script->LastSource(), SourceOpened);
    EXPECT_EQ(m_Events.Lines, (Strings{"Opened", "Text:Opened"}));
    EXPECT_EQ(m_Script->Log, (Strings{"Source.GetAttributes C:\\c.mpg", "Controls.Bind C:\\c.mpg"}));
    EXPECT_TRUE(m_Player->AutoPlay());
    EXPECT_EQ(m_Player->GetDuration(), 10'000);

    m_Events.Lines.clear();
    m_Script->Log.clear();
    m_Script->FirePlayer(PlayerReady);
    EXPECT_EQ(m_Events.Lines, (Strings{"Started", "Text:Ready"}));
    EXPECT_EQ(m_Script->Log, (Strings{"Controls.Run"}));
    EXPECT_TRUE(m_Player->Started());
    EXPECT_FALSE(m_Player->AutoPlay());

    m_Events.Lines.clear();
    m_Script->FirePlayer(PlayerReady);
    EXPECT_EQ(m_Events.Lines, (Strings{"Text:Ready"})) << "a pause gives no second start";

    m_Events.Lines.clear();
    m_Script->FirePlayer(PlayerPlaying);
    EXPECT_EQ(m_Events.Lines, (Strings{"Playing", "Text:Playing"})) << "progress waits for the loop";
    Pump();
    EXPECT_EQ(m_Events.Lines, (Strings{"Playing", "Text:Playing", "Progress"}));

    m_Events.Lines.clear();
    m_Script->FirePlayer(PlayerEnded);
    EXPECT_EQ(m_Events.Lines, (Strings{"Ended", "Text:Ended"}));
    m_Events.Lines.clear();
    m_Script->FirePlayer(9);
    EXPECT_EQ(m_Events.Lines, (Strings{"Text:"})) << "a state without a name has an empty text";
}

// A report that no longer matches what the engine answers is dropped whole.
TEST_F(VideoPlayerTest, AStaleCallbackGivesNoEventAndNoText) {
    MakePlayer();
    m_Player->Open("C:\\d.mpg");
    m_Script->Log.clear();
    m_Script->FireSource(m_Script->LastSource(), SourceOpened, /*keepState=*/true);
    m_Script->FireSource(m_Script->LastSource(), SourceFailed, /*keepState=*/true);
    m_Script->PlayerState = PlayerReady;
    for (int32_t state : {PlayerPlaying, PlayerEnded, PlayerFailed, PlayerHalted})
        m_Script->FirePlayer(state, /*keepState=*/true);
    Pump();
    EXPECT_TRUE(m_Events.Lines.empty());
    EXPECT_TRUE(m_Script->Log.empty());

    // A source of an earlier Open that fails is not the current one: no
    // failure, no text; one that opens late is not bound over the current.
    auto* first = m_Script->LastSource();
    m_Player->Open("C:\\e.mpg");
    m_Script->Log.clear();
    m_Script->FireSource(first, SourceFailed);
    EXPECT_TRUE(m_Events.Lines.empty());
    m_Script->FireSource(first, SourceOpened);
    EXPECT_TRUE(m_Script->Calls("Controls.Bind").empty());
}

TEST_F(VideoPlayerTest, DurationIsCappedAt99Hours59And59Seconds) {
    MakePlayer();
    EXPECT_EQ(m_Player->GetDuration(), 0) << "without attributes";
    m_Player->Open("C:\\f.mpg");
    m_Script->FireSource(m_Script->LastSource(), SourceOpened);
    struct TCase {
        int64_t Engine, Reported;
    } const cases[] = {{100LL * 3600 * 1000, 359'999'000},
                       {359'999'001, 359'999'000},
                       {359'999'000, 359'999'000},
                       {5'000, 5'000}};
    for (const auto& c : cases) {
        m_Script->DurationMs = c.Engine;
        EXPECT_EQ(m_Player->GetDuration(), c.Reported) << c.Engine;
    }
    m_Script->SetCapability("Attributes", Capability::GetInt64, 0);
    EXPECT_EQ(m_Player->GetDuration(), 0);
}

TEST_F(VideoPlayerTest, SetPositionZeroNeedsNoSeekCapability) {
    MakePlayer();
    OpenAndStart("C:\\g.mpg");
    m_Script->SetCapability("Controls", Capability::SetPosition, 0);
    m_Player->SetPosition(5'000);
    m_Player->SetPosition(0);
    EXPECT_EQ(m_Script->Calls("Controls.SetPosition"), (Strings{"Controls.SetPosition 0"}));
    m_Script->SetCapability("Controls", Capability::SetPosition, 1);
    m_Player->SetPosition(5'000);
    EXPECT_EQ(m_Script->Calls("Controls.SetPosition"),
              (Strings{"Controls.SetPosition 0", "Controls.SetPosition 5000"}));
    EXPECT_EQ(m_Events.Lines, (Strings{"Progress", "Progress", "Progress"})) << "each seek reports at once";
    m_Script->Failing.insert("Controls.SetPosition");
    m_Player->SetPosition(0);
    EXPECT_EQ(m_Events.Lines.size(), 3u) << "a failed seek reports nothing";
}

// Transport calls wait for their capability; a failing call leaves the
// operation's default.
TEST_F(VideoPlayerTest, CapabilitiesGateEveryCallAndFailuresLeaveDefaults) {
    MakePlayer();
    OpenAndStart("C:\\h.mpg");
    struct TCase {
        int32_t Code;
        void (TVideoPlayer::*Call)();
        const char* Logged;
    } const cases[] = {{Capability::Pause, &TVideoPlayer::Pause, "Controls.Pause"},
                       {Capability::Stop, &TVideoPlayer::Stop, "Controls.Stop"},
                       {Capability::Play, &TVideoPlayer::Play, "Controls.Play"},
                       {Capability::Run, &TVideoPlayer::Run, "Controls.Run"}};
    for (const auto& c : cases) {
        m_Script->SetCapability("Controls", c.Code, 0);
        (m_Player.get()->*c.Call)();
        EXPECT_TRUE(m_Script->Calls(c.Logged).empty()) << c.Logged;
        m_Script->SetCapability("Controls", c.Code, 1);
        (m_Player.get()->*c.Call)();
        EXPECT_EQ(m_Script->Calls(c.Logged), Strings{c.Logged});
    }
    m_Script->PositionMs = 1234;
    m_Script->Rate = 2.0;
    EXPECT_EQ(m_Player->GetPosition(), 1234);
    EXPECT_EQ(m_Player->GetRate(), 2.0);
    m_Script->Failing = {"Controls.GetPosition", "Controls.GetRate", "Controls.GetState", "Source.GetName",
                         "Attributes.GetInt64"};
    EXPECT_EQ(m_Player->GetPosition(), -1);
    EXPECT_EQ(m_Player->GetRate(), 1.0);
    EXPECT_EQ(m_Player->GetPlayState(), VideoPlayState::None);
    EXPECT_FALSE(m_Player->IsPlaying());
    EXPECT_EQ(m_Player->GetDuration(), 0);
    std::string name = "x";
    m_Player->GetSourceName(name);
    EXPECT_EQ(name, "");
    m_Script->Failing.clear();
    m_Script->SetCapability("Controls", Capability::GetPosition, 0);
    m_Script->SetCapability("Controls", Capability::GetState, 0);
    m_Script->PlayerState = PlayerPlaying;
    EXPECT_EQ(m_Player->GetPosition(), -1);
    EXPECT_FALSE(m_Player->IsPlaying()) << "the state tests need capability 20";
}

TEST_F(VideoPlayerTest, PlayStateFollowsTheEngineStateAndTheRate) {
    MakePlayer();
    struct TCase {
        int32_t State;
        double Rate;
        uint8_t Expected;
    } const cases[] = {
        {PlayerPlaying, 1.0, VideoPlayState::Playing},     {PlayerPlaying, 2.0, VideoPlayState::FastForward},
        {PlayerPlaying, 0.5, VideoPlayState::FastForward}, {PlayerPlaying, 0.0, VideoPlayState::Backward},
        {PlayerPlaying, -4.0, VideoPlayState::Backward},   {PlayerHalted, 1.0, VideoPlayState::Halted},
        {PlayerHalted, 8.0, VideoPlayState::FastForward},  {PlayerHalted, -1.0, VideoPlayState::Backward},
        {PlayerReady, 2.0, VideoPlayState::Paused},        {PlayerEnded, -2.0, VideoPlayState::Paused},
        {PlayerEmpty, 1.0, VideoPlayState::None},          {PlayerFailed, 2.0, VideoPlayState::None},
    };
    for (const auto& c : cases) {
        m_Script->PlayerState = c.State;
        m_Script->Rate = c.Rate;
        EXPECT_EQ(m_Player->GetPlayState(), c.Expected) << c.State << " at " << c.Rate;
    }
    m_Script->PlayerState = PlayerPlaying;
    m_Script->Rate = 1.0;
    m_Script->SetCapability("Controls", Capability::GetState, 0);
    EXPECT_EQ(m_Player->GetPlayState(), VideoPlayState::Playing)
        << "the play state reads the state regardless";
}

// A restore: position, then the saved state or rate, once the restored
// source plays; OnRestored once with no sender.
TEST_F(VideoPlayerTest, RestoreReappliesPositionAndStateAtTheFirstPlayingState) {
    struct TCase {
        uint8_t State;
        bool Seekable;
        Strings After;  // the controls' calls after Run
    } const cases[] = {
        {VideoPlayState::Paused, true, {"Controls.SetPosition 7000", "Controls.Pause"}},
        {VideoPlayState::Halted, true, {"Controls.SetPosition 7000", "Controls.Stop"}},
        {VideoPlayState::FastForward, true, {"Controls.SetPosition 7000", "Controls.SetRate 4.000000"}},
        {VideoPlayState::Backward, true, {"Controls.SetPosition 7000", "Controls.SetRate 4.000000"}},
        {VideoPlayState::Playing, true, {"Controls.SetPosition 7000"}},
        {VideoPlayState::FastForward, false, {}},
        {VideoPlayState::Paused, false, {"Controls.Pause"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.State) * 10 + c.Seekable);
        m_Script = std::make_shared<TFakeVideoScript>();
        MakePlayer();
        m_Script->SetCapability("Controls", Capability::SetPosition, c.Seekable ? 1 : 0);
        m_Player->RestorePosition = 7000;
        m_Player->RestoreState = c.State;
        m_Player->RestoreRate = 4.0;
        m_Player->RestorePending = true;
        m_Player->Open("C:\\r.mpg");
        m_Script->FireSource(m_Script->LastSource(), SourceOpened);
        m_Script->FirePlayer(PlayerReady);
        EXPECT_EQ(m_Script->Calls("Controls.SetPosition"), Strings{}) << "nothing seeks before playing";
        m_Script->Log.clear();
        m_Events.Lines.clear();
        m_Script->FirePlayer(PlayerPlaying);
        Strings controls = m_Script->Calls("Controls.");
        controls.erase(std::remove(controls.begin(), controls.end(), "Controls.GetState"), controls.end());
        EXPECT_EQ(controls, c.After);
        EXPECT_EQ(m_Events.Lines, (Strings{"Playing", "Restored", "Text:Playing"}));
        EXPECT_FALSE(m_Player->RestorePending);
        EXPECT_EQ(m_Player->RestoreState, 0);
        EXPECT_EQ(m_Player->RestorePosition, 0);
        EXPECT_EQ(m_Player->CanSeek(), c.Seekable);
        m_Events.Lines.clear();
        m_Script->FirePlayer(PlayerPlaying);
        Pump();
        EXPECT_EQ(m_Events.Lines, (Strings{"Playing", "Text:Playing", "Progress", "Progress"}))
            << "restored once only";
    }
}

TEST_F(VideoPlayerTest, FailuresReportTheirCodesAndEndAPendingRestore) {
    MakePlayer();
    m_Player->Open("C:\\x.mpg");
    m_Player->RestorePending = true;
    m_Script->FireSource(m_Script->LastSource(), SourceFailed);
    EXPECT_EQ(m_Events.Lines, (Strings{"Restored", "Failed 0", "Text:Cannot be opened"}));
    EXPECT_FALSE(m_Player->RestorePending);

    OpenAndStart("C:\\y.mpg");
    m_Script->FireSource(m_Script->LastSource(), SourceFailed);
    EXPECT_EQ(m_Events.Lines, (Strings{"Failed 1", "Text:Cannot be opened"})) << "after playback started";

    m_Events.Lines.clear();
    m_Player->RestorePending = true;
    m_Script->FirePlayer(PlayerFailed);
    EXPECT_EQ(m_Events.Lines, (Strings{"Restored", "Failed 2", "Text:Playback failed"}));
    m_Events.Lines.clear();
    m_Player->RestorePending = true;
    m_Script->FirePlayer(PlayerEnded);
    EXPECT_EQ(m_Events.Lines, (Strings{"Restored", "Ended", "Text:Ended"}));
}

// The codec-notice switch: on for an ".avi" source in any letter case, off
// at every callback that follows.
TEST_F(VideoPlayerTest, AnAviSourceSetsTheDialogSwitchAndEveryCallbackClearsIt) {
    MakePlayer();
    m_Player->CreateDialogKiller();
    TIndeoDialogKiller& killer = *m_Player->DialogKiller();
    struct TCase {
        const char* Name;
        bool Active;
    } const cases[] = {
        {"C:\\clip.avi", true}, {"C:\\CLIP.AVI", true}, {"C:\\clip.mpg", false}, {"C:\\avi", false}};
    for (const auto& c : cases) {
        m_Player->Open(c.Name);
        m_Script->FireSource(m_Script->LastSource(), SourceOpened);
        EXPECT_EQ(killer.Active(), c.Active) << c.Name;
        EXPECT_EQ(killer.WakeEvent().Wait(0), c.Active) << "turning it on wakes the searcher";
        m_Script->FirePlayer(PlayerReady);
        EXPECT_FALSE(killer.Active());
    }
    m_Player->Open("C:\\again.avi");
    m_Script->FireSource(m_Script->LastSource(), SourceOpened);
    ASSERT_TRUE(killer.Active());
    m_Script->FireSource(m_Script->LastSource(), SourceClosed, /*keepState=*/true);
    EXPECT_FALSE(killer.Active()) << "even a stale callback clears it";
}

// The video window: set and shown; the rectangle and repaint pass through;
// releasing forgets the window, so an engine made again is not handed it.
TEST_F(VideoPlayerTest, VideoWindowIsSetShownAndForgottenOnRelease) {
    MakePlayer();
    TSink sink;
    m_Script->Log.clear();
    m_Player->SetVideoWindow(&sink);
    m_Player->SetVideoRect(0, 0, 640, 480);
    m_Player->RepaintVideo();
    EXPECT_EQ(m_Script->Log, (Strings{"Player.GetVideoControls", "Video.SetOwner", "Video.Show",
                                      "Video.SetRect 0 0 640 480", "Video.Repaint"}));
    EXPECT_EQ(m_Script->Owner, &sink);
    m_Player->ReleaseVideoControls();
    EXPECT_EQ(m_Script->Owner, nullptr);
    EXPECT_EQ(m_Player->VideoWindow(), nullptr);
    m_Script->NeedsReset = 1;
    m_Player->Open("C:\\z.mpg");
    EXPECT_EQ(m_Script->Owner, nullptr);
    m_Script->SetCapability("Video", Capability::VideoRect, 0);
    m_Script->Log.clear();
    m_Player->SetVideoRect(0, 0, 1, 1);
    EXPECT_TRUE(m_Script->Calls("Video.SetRect").empty());
}

}  // namespace
