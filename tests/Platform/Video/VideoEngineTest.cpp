// The video engine on clips made by the encoders, on a fake clock and the null
// sound output: the state sequence of a playback, the duration, exact seeks,
// the transport, rates both ways, A/V sync, a second file opened while one
// plays, and files that are no media.

#include "Platform/Video/VideoEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <random>

#include "ClipFixtures.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Wait.h"

using namespace Platform;
using namespace Platform::Video;
using namespace KivClipFixtures;

namespace {

// Records what the engine reports, as the player wrapper would see it.
class TRecorder final : public IPlayerEventSink, public IVideoFrameSink {
public:
    void SourceStateChanged(ISource* source, int32_t state) override {
        SourceEvents.push_back(state);
        LastSource = source;
    }
    void PlayerStateChanged(IPlayerControls*, int32_t state) override { PlayerEvents.push_back(state); }
    void PresentFrame(const TVideoFrame& frame) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Stamp = ReadFrameStamp(frame.Pixels, frame.Width, frame.Height, frame.Stride);
        m_PositionMs = frame.PositionMs;
        ++m_Frames;
    }
    int Stamp() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Stamp;
    }
    int64_t FramePositionMs() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_PositionMs;
    }
    int Frames() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Frames;
    }

    std::vector<int32_t> SourceEvents;
    std::vector<int32_t> PlayerEvents;
    ISource* LastSource = nullptr;

private:
    std::mutex m_Lock;
    int m_Stamp = -1;
    int64_t m_PositionMs = -1;
    int m_Frames = 0;
};

std::string KindName(TClipKind kind) {
    switch (kind) {
        case TClipKind::MpegPs:
            return "clip.mpg";
        case TClipKind::MjpegAvi:
            return "clip.avi";
        default:
            return "clip.mp4";
    }
}

}  // namespace

class VideoEngineTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Player = CreateVideoEngine();
        ASSERT_TRUE(m_Player);
        std::shared_ptr<IPlayerEventManager> manager;
        ASSERT_EQ(m_Player->GetEventManager(manager), VideoOk);
        manager->Register(&m_Recorder);
        manager->StartDelivery();
        ASSERT_EQ(m_Player->GetControls(m_Controls), VideoOk);
        std::shared_ptr<IVideoControls> video;
        ASSERT_EQ(m_Player->GetVideoControls(video), VideoOk);
        video->SetOwner(&m_Recorder);
        video->Show();
    }
    void TearDown() override {
        m_Controls.reset();
        m_Source.reset();
        m_Player.reset();
        KivTest::TearDown();
    }

    std::string MakeClip(const TClipShape& shape, const std::string& name = "") {
        const std::string file = name.empty() ? KindName(shape.Kind) : name;
        std::string error;
        EXPECT_TRUE(WriteClip(DriveC() + "/" + file, shape, error)) << error;
        return "C:\\" + file;
    }

    // Pumps the loop until condition holds (bounded).
    bool Pump(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            ProcessMessages();
            return condition();
        });
    }

    bool SawPlayerState(int32_t state) {
        return std::find(m_Recorder.PlayerEvents.begin(), m_Recorder.PlayerEvents.end(), state) !=
               m_Recorder.PlayerEvents.end();
    }

    // Open, 5, bind, 3, as the wrapper does it.
    void OpenAndBind(const std::string& path) {
        ASSERT_EQ(m_Player->OpenSource(path, m_Source), VideoOk);
        ASSERT_EQ(m_Source->StartOpening(), VideoOk);
        ASSERT_TRUE(Pump([&] { return !m_Recorder.SourceEvents.empty(); }));
        ASSERT_EQ(m_Recorder.SourceEvents.back(), SourceOpened);
        ASSERT_EQ(m_Recorder.LastSource, m_Source.get());
        ASSERT_EQ(m_Controls->Bind(m_Source), VideoOk);
        ASSERT_TRUE(Pump([&] { return SawPlayerState(PlayerReady) || SawPlayerState(PlayerFailed); }));
        ASSERT_EQ(m_Recorder.PlayerEvents.back(), PlayerReady);
    }

    int64_t Position() {
        int64_t ms = -1;
        m_Controls->GetPosition(ms);
        return ms;
    }
    int32_t State() {
        int32_t state = -1;
        m_Controls->GetState(state);
        return state;
    }

    // Moves the clock by ms in steps of stepMs, letting the presenter show
    // what each step makes due before the next.
    void Advance(int64_t ms, int64_t stepMs = 10) {
        for (int64_t done = 0; done < ms; done += stepMs) {
            m_Clock->Advance(uint64_t(stepMs));
            const int64_t now = Position();
            TEngineStats stats;
            ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
                GetEngineStats(*m_Player, stats);
                return State() != PlayerPlaying || stats.NextFrameUs > now * 1000;
            })) << "the presenter did not catch up with "
                << now << " ms";
        }
    }

    TScopedFakeClock m_Clock;
    TRecorder m_Recorder;
    std::shared_ptr<IPlayer> m_Player;
    std::shared_ptr<IPlayerControls> m_Controls;
    std::shared_ptr<ISource> m_Source;
};

// Each container and codec: the state sequence of a whole playback, every
// frame shown in order on the fake clock, the duration within one frame.
TEST_F(VideoEngineTest, EachKindPlaysThroughOnTheClock) {
    for (TClipKind kind : {TClipKind::MpegPs, TClipKind::MjpegAvi, TClipKind::H264Mp4}) {
        SCOPED_TRACE(KindName(kind));
        TClipShape shape;
        shape.Kind = kind;
        shape.Frames = 25;
        const std::string path = MakeClip(shape);
        // libx264's clips end in a frame libavcodec does not show; the plain
        // decode says how many there are to see.
        const int frames = CountDecodableFrames(DriveC() + "/" + KindName(kind));
        ASSERT_GE(frames, 24);
        OpenAndBind(path);
        EXPECT_EQ(m_Recorder.Stamp(), 0) << "the first frame shows as a still";
        std::shared_ptr<IAttributeCollection> attributes;
        ASSERT_EQ(m_Source->GetAttributes(attributes), VideoOk);
        int64_t duration = 0;
        ASSERT_EQ(attributes->GetInt64(AttributeDuration, duration), VideoOk);
        EXPECT_NEAR(double(duration), 1000.0, 40.0);
        int32_t canSeek = 0;
        m_Controls->IsSupported(Capability::SetPosition, canSeek);
        EXPECT_EQ(canSeek, 1);

        ASSERT_EQ(m_Controls->Run(), VideoOk);
        ASSERT_TRUE(Pump([&] { return SawPlayerState(PlayerPlaying); }));
        Advance(1100);
        ASSERT_TRUE(Pump([&] { return SawPlayerState(PlayerEnded); }));
        EXPECT_EQ(m_Recorder.PlayerEvents, (std::vector<int32_t>{PlayerReady, PlayerPlaying, PlayerEnded}));
        EXPECT_EQ(m_Recorder.Stamp(), frames - 1) << "the last frame is the last shown";
        TEngineStats stats;
        ASSERT_TRUE(GetEngineStats(*m_Player, stats));
        EXPECT_EQ(stats.FramesShown, frames) << "no frame dropped on a clock the decoder keeps up with";
        EXPECT_LE(stats.MaxVideoLateMs, 45);

        m_Controls->StopAndRelease();
        m_Source->Close();
        m_Recorder.SourceEvents.clear();
        m_Recorder.PlayerEvents.clear();
    }
}

// Seeks land on the frame that shows at the target, key frame or not, as a
// still while ready or halted, and playing goes on from there.
TEST_F(VideoEngineTest, SetPositionLandsOnTheExactFrame) {
    for (TClipKind kind : {TClipKind::MpegPs, TClipKind::H264Mp4}) {
        SCOPED_TRACE(KindName(kind));
        TClipShape shape;
        shape.Kind = kind;
        OpenAndBind(MakeClip(shape));
        for (int frame : {37, 13, 20, 0, 48}) {
            ASSERT_EQ(m_Controls->SetPosition(frame * 40 + 15), VideoOk);
            ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return m_Recorder.Stamp() == frame; }))
                << "showing " << m_Recorder.Stamp() << " for frame " << frame;
            EXPECT_EQ(Position(), frame * 40 + 15);
        }
        m_Controls->Stop();
        ASSERT_EQ(m_Controls->SetPosition(30 * 40 + 15), VideoOk);
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return m_Recorder.Stamp() == 30; }));
        m_Controls->Run();
        Advance(200);
        EXPECT_EQ(m_Recorder.Stamp(), 35);
        m_Controls->StopAndRelease();
        m_Source->Close();
        m_Recorder.PlayerEvents.clear();
        m_Recorder.SourceEvents.clear();
    }
}

// Halted, nothing is decoded ahead of the still: on a clip of key frames only,
// each seek decodes its own frame and no other, so a run of seeks (a drag on
// the track bar) never waits for frames decoded for nothing.
TEST_F(VideoEngineTest, SeeksWhileHaltedDecodeOnlyTheirFrames) {
    TClipShape shape;
    shape.Kind = TClipKind::MjpegAvi;
    OpenAndBind(MakeClip(shape));
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return m_Recorder.Stamp() == 0; }));
    TEngineStats stats;
    GetEngineStats(*m_Player, stats);
    EXPECT_EQ(stats.FramesDecoded, 1);
    const std::vector<int> frames{37, 13, 20, 48, 5, 6};
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(m_Controls->SetPosition(frames[i] * 40 + 15), VideoOk);
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return m_Recorder.Stamp() == frames[i]; }))
            << "showing " << m_Recorder.Stamp() << " for frame " << frames[i];
        GetEngineStats(*m_Player, stats);
        EXPECT_EQ(stats.FramesDecoded, int64_t(i) + 2) << "after the seek to " << frames[i];
        EXPECT_EQ(stats.NextFrameUs, -1);
    }
    // Playing on from the last still decodes the frames that follow it.
    m_Controls->Run();
    Advance(200);
    EXPECT_EQ(m_Recorder.Stamp(), 11);
}

TEST_F(VideoEngineTest, TransportStatesKeepThePosition) {
    TClipShape shape;
    OpenAndBind(MakeClip(shape));
    m_Controls->Run();
    ASSERT_TRUE(Pump([&] { return State() == PlayerPlaying; }));
    Advance(400);
    m_Controls->Pause();
    EXPECT_EQ(State(), PlayerReady);
    const int64_t paused = Position();
    EXPECT_EQ(paused, 400);
    m_Clock->Advance(500);
    EXPECT_EQ(Position(), paused) << "a paused clock stands";
    m_Controls->Stop();
    EXPECT_EQ(State(), PlayerHalted);
    EXPECT_EQ(Position(), paused) << "stop keeps the position";
    m_Controls->Play();
    EXPECT_EQ(State(), PlayerPlaying);
    Advance(200);
    EXPECT_EQ(Position(), paused + 200);
    EXPECT_EQ(m_Recorder.Stamp(), 15);
    ASSERT_TRUE(Pump([&] { return m_Recorder.PlayerEvents.size() >= 5; }));
    EXPECT_EQ(m_Recorder.PlayerEvents,
              (std::vector<int32_t>{PlayerReady, PlayerPlaying, PlayerReady, PlayerHalted, PlayerPlaying}));
}

// Faster and backwards: the position moves at rate times the clock and the
// sound stays silent; backwards to the start ends in 5 with the rate kept.
TEST_F(VideoEngineTest, RatesMoveThePositionAtRateTimesTheClockMuted) {
    TClipShape shape;
    shape.Kind = TClipKind::MpegPs;
    shape.Frames = 100;
    OpenAndBind(MakeClip(shape));
    m_Controls->Run();
    for (double rate : {2.0, 4.0, 8.0, -2.0, -4.0, -8.0}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(m_Controls->SetPosition(2000), VideoOk);
        ASSERT_EQ(m_Controls->SetRate(rate), VideoOk);
        TEngineStats before;
        GetEngineStats(*m_Player, before);
        for (int step = 0; step < 10; ++step) {
            m_Clock->Advance(20);
            KivTestSupport::WaitUntil([&] { return m_Recorder.Stamp() >= 0; });
        }
        EXPECT_EQ(Position(), 2000 + int64_t(rate * 200));
        TEngineStats after;
        GetEngineStats(*m_Player, after);
        EXPECT_EQ(after.AudioFramesWritten, before.AudioFramesWritten) << "muted";
        if (rate < 0) {
            const int shown = m_Recorder.Stamp();
            EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
                const int stamp = m_Recorder.Stamp();
                return stamp >= 0 && stamp * 40 <= Position() && stamp % 10 == 0;
            })) << "a key frame at or before the position shows, not "
                << shown;
        }
    }
    // From 1 s backwards at 8: the start after 125 ms.
    m_Recorder.PlayerEvents.clear();
    ASSERT_EQ(m_Controls->SetPosition(1000), VideoOk);
    for (int step = 0; step < 20; ++step) m_Clock->Advance(10);
    ASSERT_TRUE(Pump([&] { return SawPlayerState(PlayerEnded); }));
    EXPECT_EQ(Position(), 0);
    double rate = 0;
    m_Controls->GetRate(rate);
    EXPECT_EQ(rate, -8.0) << "the rate is kept at the start";
}

// Sound and picture against the master clock, with the null output.
TEST_F(VideoEngineTest, SoundAndPictureFollowTheClock) {
    for (TClipKind kind : {TClipKind::MpegPs, TClipKind::H264Mp4}) {
        SCOPED_TRACE(KindName(kind));
        TClipShape shape;
        shape.Kind = kind;
        OpenAndBind(MakeClip(shape));
        m_Controls->Run();
        Advance(1500);
        TEngineStats stats;
        GetEngineStats(*m_Player, stats);
        EXPECT_GT(stats.AudioFramesWritten, 44100) << "a second of sound went out";
        EXPECT_LE(stats.MaxVideoLateMs, 45);
        EXPECT_LE(stats.MaxAudioLateMs, 90);
        m_Controls->StopAndRelease();
        m_Source->Close();
        m_Recorder.PlayerEvents.clear();
        m_Recorder.SourceEvents.clear();
    }
}

// The wrapper opens another file while one plays: nothing the old source or
// the old binding reports arrives any more, even what was already on its way.
TEST_F(VideoEngineTest, AnotherFileOpenedDuringPlaybackSilencesTheOld) {
    TClipShape shape;
    const std::string first = MakeClip(shape, "first.avi");
    shape.Kind = TClipKind::MpegPs;
    const std::string second = MakeClip(shape, "second.mpg");
    OpenAndBind(first);
    std::shared_ptr<ISource> old = m_Source;
    m_Controls->Run();  // its state 2 is posted, not yet delivered
    m_Controls->StopAndRelease();
    old->Close();
    // A source closed while it opens never reports either.
    std::shared_ptr<ISource> abandoned;
    m_Player->OpenSource(first, abandoned);
    abandoned->StartOpening();
    abandoned->Close();
    m_Recorder.PlayerEvents.clear();
    m_Recorder.SourceEvents.clear();
    OpenAndBind(second);
    for (int i = 0; i < 20; ++i) ProcessMessages();
    EXPECT_EQ(m_Recorder.SourceEvents, std::vector<int32_t>{SourceOpened});
    EXPECT_EQ(m_Recorder.LastSource, m_Source.get());
    EXPECT_EQ(m_Recorder.PlayerEvents, std::vector<int32_t>{PlayerReady});
}

// A stream without index or duration cannot be sought: capability 4 says so
// (the callers show their "cannot seek"), and only position 0 is taken.
TEST_F(VideoEngineTest, AStreamThatCannotSeekSaysSo) {
    TClipShape shape;
    shape.Kind = TClipKind::MjpegRaw;
    OpenAndBind(MakeClip(shape, "bare.mjpeg"));
    int32_t canSeek = 1;
    ASSERT_EQ(m_Controls->IsSupported(Capability::SetPosition, canSeek), VideoOk);
    EXPECT_EQ(canSeek, 0);
    EXPECT_EQ(m_Controls->SetPosition(400), VideoFailed);
    EXPECT_EQ(m_Controls->SetRate(-2), VideoFailed);
    EXPECT_EQ(m_Controls->SetPosition(0), VideoOk);
    m_Controls->Run();
    Advance(200);
    EXPECT_EQ(m_Recorder.Stamp(), 5) << "it plays all the same";
}

// Files that are no media end in state 7, never in a crash.
TEST_F(VideoEngineTest, BadFilesFail) {
    TClipShape shape;
    shape.Kind = TClipKind::H264Mp4;
    MakeClip(shape, "whole.mp4");
    const std::string whole = KivTestSupport::ReadFile(DriveC() + "/whole.mp4");
    std::mt19937 random(47);
    std::string noise(65536, '\0');
    for (char& c : noise) c = char(random());
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    for (const TCase& bad : {TCase{"truncated.mp4", whole.substr(0, whole.size() / 2)},
                             TCase{"empty.avi", ""}, TCase{"noise.mpg", noise}}) {
        SCOPED_TRACE(bad.Name);
        KivTestSupport::WriteFile(DriveC() + "/" + bad.Name, bad.Bytes);
        m_Recorder.SourceEvents.clear();
        m_Recorder.PlayerEvents.clear();
        ASSERT_EQ(m_Player->OpenSource(std::string("C:\\") + bad.Name, m_Source), VideoOk);
        m_Source->StartOpening();
        ASSERT_TRUE(Pump([&] { return !m_Recorder.SourceEvents.empty(); }));
        if (m_Recorder.SourceEvents.back() == SourceOpened) {
            ASSERT_EQ(m_Controls->Bind(m_Source), VideoOk);
            ASSERT_TRUE(Pump([&] { return !m_Recorder.PlayerEvents.empty(); }));
            EXPECT_EQ(m_Recorder.PlayerEvents.back(), PlayerFailed);
        } else {
            EXPECT_EQ(m_Recorder.SourceEvents.back(), SourceFailed);
        }
        m_Source->Close();
    }
}
