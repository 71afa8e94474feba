#include "Platform/Video/Playback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>

#include "Platform/Audio/PcmOutput.h"
#include "Platform/System/Clock.h"

namespace Platform::Video {

void TFrameOutlet::Present(TVideoPicture& picture) {
    std::lock_guard<std::mutex> guard(Lock);
    if (picture.Pixels.empty())
        return;
    std::swap(Last, picture);
    HasLast = true;
    if (Owner && Shown)
        Owner->PresentFrame({Last.Width, Last.Height, Last.Stride, Last.Pixels.data(), Last.PositionMs});
}

void TFrameOutlet::Repaint() {
    std::lock_guard<std::mutex> guard(Lock);
    if (HasLast && Owner && Shown)
        Owner->PresentFrame({Last.Width, Last.Height, Last.Stride, Last.Pixels.data(), Last.PositionMs});
}

TPlayback::TPlayback(std::unique_ptr<TMediaInput> input, const TEngineOptions& options, TFrameOutlet& outlet,
                     std::function<void(int32_t state)> onState)
    : m_Input(std::move(input)), m_Options(options), m_Outlet(outlet), m_OnState(std::move(onState)) {
    m_DurationUs = m_Input->DurationMs() * 1000;
    m_CanSeek = m_Input->CanSeek();
    const int64_t start = m_Input->Format()->start_time;
    m_StartUs = start == AV_NOPTS_VALUE ? 0 : start;
}

TPlayback::~TPlayback() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Presented.notify_all();
    if (m_Output)
        m_Output->Interrupt();
    for (std::thread* thread : {&m_Demux, &m_Video, &m_Audio, &m_Presenter})
        if (thread->joinable())
            thread->join();
    ClearQueues();
    if (m_Output)
        m_Output->Close();
}

void TPlayback::Start() {
    if (m_Input->AudioStream() >= 0 && !m_Options.Unpaced) {
        m_Output = OpenPcmOutput();
        m_Audio = std::thread([this] { AudioThread(); });
    }
    if (m_Input->VideoStream() >= 0)
        m_Video = std::thread([this] { VideoThread(); });
    m_Presenter = std::thread([this] { PresenterThread(); });
    m_Demux = std::thread([this] { DemuxThread(); });
}

int64_t TPlayback::NowUs() const {
    int64_t now = m_AnchorUs;
    if (m_Running && !m_Options.Unpaced) {
        const uint64_t ticks = Clock().Ticks();
        const int64_t elapsedMs = ticks > m_AnchorTicks ? int64_t(ticks - m_AnchorTicks) : 0;
        now += int64_t(double(elapsedMs) * 1000.0 * m_Rate);
    }
    if (m_DurationUs > 0)
        now = std::min(now, m_DurationUs);
    return std::max<int64_t>(now, 0);
}

void TPlayback::Anchor() {
    m_AnchorUs = NowUs();
    m_AnchorTicks = Clock().Ticks();
}

void TPlayback::WaitForClock(TLock& lock, int64_t dueUs) {
    // A fake clock moves when a test advances it: look again soon rather than
    // sleep through the advance. On the real clock sleep until the due time,
    // in slices short enough to notice a clock swapped by a test.
    int64_t waitMs = 2;
    if (!Clock().IsFake() && m_Running && m_Rate != 0) {
        const int64_t now = NowUs();
        waitMs =
            std::clamp<int64_t>(int64_t(double(std::abs(dueUs - now)) / 1000.0 / std::abs(m_Rate)), 1, 20);
    } else if (!Clock().IsFake()) {
        waitMs = 20;
    }
    m_Wake.wait_for(lock, std::chrono::milliseconds(waitMs));
}

int64_t TPlayback::ToMediaUs(int64_t pts, int stream) const {
    if (pts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return av_rescale_q(pts, m_Input->Format()->streams[stream]->time_base, AVRational{1, AV_TIME_BASE}) -
           m_StartUs;
}

int64_t TPlayback::ToStreamTs(int64_t mediaUs) const {
    return mediaUs + m_StartUs;
}

void TPlayback::SetState(TLock& lock, int32_t state) {
    if (m_State.exchange(state) == state)
        return;
    // Posted outside the lock: the engine's report may read our queries.
    lock.unlock();
    m_OnState(state);
    lock.lock();
}

int64_t TPlayback::PositionMs() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return NowUs() / 1000;
}

double TPlayback::Rate() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Rate;
}

TEngineStats TPlayback::Stats() {
    std::lock_guard<std::mutex> guard(m_Lock);
    TEngineStats stats = m_Stats;
    stats.NextFrameUs = -1;
    // A frame on its way to the owner is not shown yet.
    for (const TPicture& picture : m_Presenting ? std::deque<TPicture>() : m_Pictures)
        if (picture.Serial == m_Serial) {
            stats.NextFrameUs = picture.EndOfStream ? INT64_MAX : picture.PtsUs;
            break;
        }
    return stats;
}

void TPlayback::Play() {
    TLock lock(m_Lock);
    if (m_State == PlayerEmpty || m_State == PlayerFailed)
        return;
    if (m_State == PlayerEnded) {
        if (m_Rate < 0)
            return;  // at the start going backwards: nothing to play
        // Played to the end: from the start again.
        m_AnchorUs = 0;
        ++m_Serial;
        m_SeekPending = true;
        m_SeekTargetUs = 0;
        m_AudioEnded = false;
        if (m_Output)
            m_Output->Drop();
    }
    Anchor();
    m_Running = true;
    if (m_Output)
        m_Output->SetPaused(false);
    m_Wake.notify_all();
    SetState(lock, PlayerPlaying);
}

void TPlayback::Pause() {
    Halt(PlayerReady);
}

void TPlayback::Stop() {
    Halt(PlayerHalted);
}

void TPlayback::Halt(int32_t state) {
    TLock lock(m_Lock);
    if (m_State == PlayerEmpty || m_State == PlayerFailed)
        return;
    Anchor();
    m_Running = false;
    if (m_Output) {
        m_Output->SetPaused(true);
        m_Output->Interrupt();
    }
    m_Wake.notify_all();
    SetState(lock, state);
}

void TPlayback::Seek(int64_t ms) {
    TLock lock(m_Lock);
    if (m_State == PlayerEmpty || m_State == PlayerFailed)
        return;
    int64_t target = std::max<int64_t>(ms, 0) * 1000;
    if (m_DurationUs > 0)
        target = std::min(target, m_DurationUs);
    m_AnchorUs = target;
    m_AnchorTicks = Clock().Ticks();
    ++m_Serial;
    m_SeekPending = true;
    // Backwards, the key frames shown all lie before the target.
    m_SeekTargetUs = m_Rate < 0 ? -1 : target;
    m_BackKeyUs = target + 1;
    m_StillWanted = true;
    m_AudioEnded = false;
    ClearQueues();
    if (m_Output) {
        m_Output->Interrupt();
        m_Output->Drop();
    }
    m_Wake.notify_all();
    // A seek from the end leaves the stream resumable where it landed.
    if (m_State == PlayerEnded) {
        m_Running = false;
        SetState(lock, PlayerHalted);
    }
}

bool TPlayback::SetRate(double rate) {
    if (rate == 0 || !std::isfinite(rate))
        return false;
    TLock lock(m_Lock);
    Anchor();
    const double old = m_Rate;
    m_Rate = rate;
    // A change of direction starts over from the position: forwards with an
    // exact seek, backwards from the key frame before it.
    if ((old < 0) != (rate < 0)) {
        ++m_Serial;
        m_SeekPending = true;
        m_SeekTargetUs = rate > 0 ? m_AnchorUs : -1;
        m_BackKeyUs = m_AnchorUs + 1;
        m_StillWanted = true;
        ClearQueues();
    }
    if (m_Output && rate != 1.0) {
        m_Output->Interrupt();
        m_Output->Drop();
    }
    m_Wake.notify_all();
    return true;
}

void TPlayback::ClearQueues() {
    for (auto* queue : {&m_VideoPackets, &m_AudioPackets}) {
        for (TPacketItem& item : *queue) av_packet_free(&item.Packet);
        queue->clear();
    }
    m_VideoBytes = m_AudioBytes = 0;
    for (TPicture& picture : m_Pictures) Recycle(picture.Picture);
    m_Pictures.clear();
}

void TPlayback::Recycle(TVideoPicture& picture) {
    // Enough for the steady flow of one picture out as one comes in; more
    // would hold large frames for nothing after a seek empties the queue.
    constexpr size_t MaxSpare = 2;
    if (picture.Pixels.capacity() > 0 && m_SparePixels.size() < MaxSpare)
        m_SparePixels.push_back(std::move(picture.Pixels));
    picture.Pixels.clear();
}

void TPlayback::TakeSpare(TVideoPicture& picture) {
    if (m_SparePixels.empty())
        return;
    picture.Pixels = std::move(m_SparePixels.back());
    m_SparePixels.pop_back();
}

}  // namespace Platform::Video
