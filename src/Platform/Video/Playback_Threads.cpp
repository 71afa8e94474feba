// The playback's four threads: demux, video decode, audio decode, presenter.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Audio/PcmOutput.h"
#include "Platform/System/Clock.h"
#include "Platform/Video/Playback.h"

namespace Platform::Video {

namespace {

// Outside input must not grow memory without bound: the demuxer waits while a
// stream's queue holds this many bytes, and the decoder while this many
// pictures wait for the presenter.
constexpr size_t MaxVideoQueueBytes = 24 * 1024 * 1024;
constexpr size_t MaxAudioQueueBytes = 2 * 1024 * 1024;
constexpr size_t MaxPictures = 4;
// Halted, the demuxer stops at this many video packets and the decoder after
// the still: a seek then finds both idle, and playing on decodes the next
// frame well within its wait.
constexpr size_t HaltedVideoPackets = 16;
// A stream that yields no picture in this many packets is no video we can show.
constexpr int MaxPacketsWithoutPicture = 600;
// A backward step reads at most this many packets looking for a key frame.
constexpr int MaxPacketsToKeyFrame = 2000;
// Sound within this much of the clock is left alone.
constexpr int64_t AudioSlackUs = 30000;

struct TFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;

struct TSwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

}  // namespace

void TPlayback::PushPacket(TLock& lock, std::deque<TPacketItem>& queue, size_t& bytes, size_t cap,
                           TPacketItem item) {
    const int64_t serial = item.Serial;
    while (!m_Quit && serial == m_Serial && bytes >= cap && !queue.empty()) m_Wake.wait(lock);
    if (m_Quit || serial != m_Serial) {
        av_packet_free(&item.Packet);
        return;
    }
    bytes += item.Bytes;
    queue.push_back(item);
    m_Wake.notify_all();
}

void TPlayback::DemuxThread() {
    AVFormatContext* format = m_Input->Format();
    AVPacket* packet = av_packet_alloc();
    const int videoStream = m_Input->VideoStream();
    const int audioStream = m_Output ? m_Input->AudioStream() : -1;
    bool ended = false;
    TLock lock(m_Lock);
    int64_t serial = m_Serial;
    while (!m_Quit) {
        if (m_Rate < 0 && videoStream >= 0) {
            if (!StepBackward(lock, serial))
                WaitForClock(lock, 0);
            continue;
        }
        if (m_SeekPending) {
            m_SeekPending = false;
            serial = m_Serial;
            const int64_t target = std::max<int64_t>(m_SeekTargetUs, 0);
            lock.unlock();
            // The key frame at or before the target; the decoders drop what
            // comes before it.
            AVPacket* first = videoStream >= 0 ? SeekToKeyFrame(target) : nullptr;
            if (videoStream < 0)
                avformat_seek_file(format, -1, INT64_MIN, ToStreamTs(target), ToStreamTs(target), 0);
            lock.lock();
            ended = false;
            if (first)
                PushPacket(lock, m_VideoPackets, m_VideoBytes, SIZE_MAX,
                           {first, serial, false, false, size_t(first->size) + sizeof(AVPacket)});
            continue;
        }
        if (ended || (videoStream >= 0 && HaltedForwards() && m_VideoPackets.size() >= HaltedVideoPackets)) {
            m_Wake.wait(lock);
            continue;
        }
        lock.unlock();
        const int read = av_read_frame(format, packet);
        lock.lock();
        if (serial != m_Serial || m_SeekPending) {
            av_packet_unref(packet);
            continue;
        }
        if (read < 0) {
            // The end, or a file that breaks off: play what came.
            ended = true;
            if (videoStream >= 0)
                PushPacket(lock, m_VideoPackets, m_VideoBytes, SIZE_MAX, {nullptr, serial, true, false, 0});
            if (audioStream >= 0)
                PushPacket(lock, m_AudioPackets, m_AudioBytes, SIZE_MAX, {nullptr, serial, true, false, 0});
            continue;
        }
        const int stream = packet->stream_index;
        if (stream != videoStream && stream != audioStream) {
            av_packet_unref(packet);
            continue;
        }
        TPacketItem item{av_packet_clone(packet), serial, false, false,
                         size_t(packet->size) + sizeof(AVPacket)};
        av_packet_unref(packet);
        if (!item.Packet)
            continue;
        if (stream == videoStream)
            PushPacket(lock, m_VideoPackets, m_VideoBytes, MaxVideoQueueBytes, item);
        else
            PushPacket(lock, m_AudioPackets, m_AudioBytes, MaxAudioQueueBytes, item);
    }
    lock.unlock();
    av_packet_free(&packet);
}

// Backwards, one key frame at a time: when the clock has gone below the key
// frame shown last, seek to the key frame before the clock and hand that one
// packet to the decoder to be shown as it is. Answers false when there is
// nothing to do until the clock moves. Lock held.
bool TPlayback::StepBackward(TLock& lock, int64_t& serial) {
    if (m_SeekPending) {
        m_SeekPending = false;
        serial = m_Serial;
    }
    const int64_t now = NowUs();
    if (now <= 0 && m_Running) {
        // At the start: the walk ends here and the rate stays as it was.
        Anchor();
        m_Running = false;
        SetState(lock, PlayerEnded);
        return false;
    }
    if (now >= m_BackKeyUs || m_State == PlayerEnded)
        return false;
    const int64_t want = std::min(now, m_BackKeyUs - 1);
    const int videoStream = m_Input->VideoStream();
    lock.unlock();
    AVPacket* key = SeekToKeyFrame(want);
    lock.lock();
    if (serial != m_Serial || m_Rate >= 0) {
        av_packet_free(&key);
        return true;
    }
    const int64_t keyUs = key ? ToMediaUs(key->pts != AV_NOPTS_VALUE ? key->pts : key->dts, videoStream) : 0;
    if (!key || keyUs >= m_BackKeyUs) {
        // No earlier key frame: the first one is the start.
        av_packet_free(&key);
        m_BackKeyUs = 0;
        return true;
    }
    m_BackKeyUs = std::max<int64_t>(keyUs, 0);
    const size_t bytes = size_t(key->size);
    PushPacket(lock, m_VideoPackets, m_VideoBytes, SIZE_MAX, {key, serial, false, false, bytes});
    PushPacket(lock, m_VideoPackets, m_VideoBytes, SIZE_MAX, {nullptr, serial, false, true, 0});
    return true;
}

// Seeks to the last key frame at or before targetUs and answers its packet
// (owned by the caller), or nullptr when none is found. Demuxers that seek by
// searching time stamps may land after the target: those are asked again
// from further back until the key frame is not after it. Lock not held.
AVPacket* TPlayback::SeekToKeyFrame(int64_t targetUs) {
    AVFormatContext* format = m_Input->Format();
    const int videoStream = m_Input->VideoStream();
    AVPacket* packet = av_packet_alloc();
    AVPacket* key = nullptr;
    for (int64_t backoffUs = 0;; backoffUs = backoffUs ? backoffUs * 2 : 500000) {
        const int64_t at = std::max<int64_t>(targetUs - backoffUs, 0);
        if (avformat_seek_file(format, -1, INT64_MIN, ToStreamTs(at), ToStreamTs(at), 0) < 0 && at == 0)
            avformat_seek_file(format, -1, INT64_MIN, ToStreamTs(0), INT64_MAX, 0);
        av_packet_free(&key);
        for (int i = 0; i < MaxPacketsToKeyFrame && av_read_frame(format, packet) >= 0; ++i) {
            if (packet->stream_index == videoStream && (packet->flags & AV_PKT_FLAG_KEY)) {
                key = av_packet_clone(packet);
                av_packet_unref(packet);
                break;
            }
            av_packet_unref(packet);
        }
        const int64_t keyUs =
            key ? ToMediaUs(key->pts != AV_NOPTS_VALUE ? key->pts : key->dts, videoStream) : AV_NOPTS_VALUE;
        if (at == 0 || (key && keyUs != AV_NOPTS_VALUE && keyUs <= targetUs))
            break;
    }
    av_packet_free(&packet);
    return key;
}

void TPlayback::PushPicture(TLock& lock, TPicture picture) {
    while (!m_Quit && picture.Serial == m_Serial && m_Pictures.size() >= MaxPictures) m_Wake.wait(lock);
    if (m_Quit || picture.Serial != m_Serial) {
        Recycle(picture.Picture);
        return;
    }
    m_Pictures.push_back(std::move(picture));
    m_Wake.notify_all();
}

void TPlayback::VideoThread() {
    const int stream = m_Input->VideoStream();
    std::string error;
    TMediaInput::TCodec codec = m_Input->OpenDecoder(stream, m_Options.DecodeThreads, error);
    TFrameConverter converter;
    TFramePtr frame(av_frame_alloc());
    TLock lock(m_Lock);
    if (!codec || !frame) {
        SetState(lock, PlayerFailed);
        return;
    }
    const AVRational rate =
        av_guess_frame_rate(m_Input->Format(), m_Input->Format()->streams[stream], nullptr);
    const int64_t defaultDurationUs =
        rate.num > 0 && rate.den > 0 ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : 40000;
    int64_t codecSerial = 0;
    int64_t nextPtsUs = 0;
    int packetsWithoutPicture = 0;
    while (!m_Quit) {
        if (m_VideoPackets.empty() || (HaltedForwards() && !m_StillWanted)) {
            m_Wake.wait(lock);
            continue;
        }
        TPacketItem item = m_VideoPackets.front();
        m_VideoPackets.pop_front();
        m_VideoBytes -= item.Bytes;
        m_Wake.notify_all();
        if (item.Serial != m_Serial) {
            av_packet_free(&item.Packet);
            continue;
        }
        const bool fast = m_Rate >= 4;
        lock.unlock();
        if (item.Serial != codecSerial) {
            avcodec_flush_buffers(codec.get());
            codecSerial = item.Serial;
        }
        // Fast forward shows a few frames a second at most: frames no other
        // frame refers to need not be decoded at all.
        codec->skip_frame = fast ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        const bool draining = item.EndOfStream || item.Drain;
        bool gotPicture = false;
        auto receiveAll = [&] {
            for (;;) {
                const int got = avcodec_receive_frame(codec.get(), frame.get());
                if (got < 0)
                    break;
                gotPicture = true;
                TPicture picture;
                picture.Serial = item.Serial;
                picture.PtsUs = ToMediaUs(frame->best_effort_timestamp, stream);
                // A frame without a time stamp follows the one before it.
                if (picture.PtsUs == AV_NOPTS_VALUE)
                    picture.PtsUs = nextPtsUs;
                picture.DurationUs = frame->pkt_duration > 0
                                         ? ToMediaUs(frame->pkt_duration, stream) + m_StartUs
                                         : defaultDurationUs;
                nextPtsUs = picture.PtsUs + picture.DurationUs;
                lock.lock();
                const bool current = item.Serial == m_Serial;
                ++m_Stats.FramesDecoded;
                // An exact seek decodes from the key frame before the target and
                // shows the frame that covers the target.
                const bool beforeTarget =
                    m_SeekTargetUs >= 0 && picture.PtsUs + picture.DurationUs <= m_SeekTargetUs;
                // Playing faster than the decoder can convert: skip what is late.
                const bool late = !m_StillWanted && m_Running && m_Rate > 1 &&
                                  picture.PtsUs + picture.DurationUs < NowUs() && !item.Drain;
                if (late)
                    ++m_Stats.FramesDropped;
                lock.unlock();
                if (!current || beforeTarget || late) {
                    av_frame_unref(frame.get());
                    continue;
                }
                // A frame nobody watches is paced and counted but not converted.
                const bool watched = m_Outlet.Watched();
                if (watched) {
                    lock.lock();
                    TakeSpare(picture.Picture);
                    lock.unlock();
                }
                const bool converted = !watched || converter.Convert(frame.get(), picture.Picture);
                av_frame_unref(frame.get());
                if (!converted) {
                    lock.lock();
                    Recycle(picture.Picture);
                    lock.unlock();
                    continue;
                }
                picture.Picture.PositionMs = picture.PtsUs / 1000;
                lock.lock();
                // The still a seek or a bind waits for goes to the owner from
                // here: a hand-over to the presenter would add a thread's wake-up.
                while (!m_Quit && m_Presenting && item.Serial == m_Serial) m_Presented.wait(lock);
                if (m_StillWanted && item.Serial == m_Serial && !m_Quit)
                    ShowPicture(lock, std::move(picture.Picture));
                else
                    PushPicture(lock, std::move(picture));
                lock.unlock();
            }
        };
        // A decoder with frames to hand out takes no packet until they are
        // taken (EAGAIN): take them, then send again.
        if (avcodec_send_packet(codec.get(), draining ? nullptr : item.Packet) == AVERROR(EAGAIN)) {
            receiveAll();
            avcodec_send_packet(codec.get(), draining ? nullptr : item.Packet);
        }
        receiveAll();
        av_packet_free(&item.Packet);
        if (draining)
            avcodec_flush_buffers(codec.get());
        lock.lock();
        packetsWithoutPicture = gotPicture || m_Stats.FramesShown > 0 ? 0 : packetsWithoutPicture + 1;
        if (item.EndOfStream)
            PushPicture(lock, TPicture{{}, 0, 0, item.Serial, true});
        else if (packetsWithoutPicture > MaxPacketsWithoutPicture && m_State == PlayerEmpty) {
            SetState(lock, PlayerFailed);
            return;
        }
    }
}

void TPlayback::PresenterThread() {
    TLock lock(m_Lock);
    const bool hasVideo = m_Input->VideoStream() >= 0;
    if (!hasVideo) {
        m_StillWanted = false;
        SetState(lock, PlayerReady);
    }
    while (!m_Quit) {
        if (m_State == PlayerFailed) {
            m_Wake.wait(lock);
            continue;
        }
        if (m_Presenting) {
            m_Presented.wait(lock);
            continue;
        }
        if (!hasVideo) {
            // Sound alone: the end is the end of the sound.
            if (m_Running && m_AudioEnded &&
                (m_DurationUs == 0 || NowUs() >= m_DurationUs || m_Options.Unpaced)) {
                Anchor();
                m_Running = false;
                m_Stats.Finished = true;
                SetState(lock, PlayerEnded);
            }
            WaitForClock(lock, m_DurationUs);
            continue;
        }
        if (m_Pictures.empty()) {
            WaitForClock(lock, NowUs() + 20000);
            continue;
        }
        TPicture& next = m_Pictures.front();
        if (next.Serial != m_Serial) {
            Recycle(next.Picture);
            m_Pictures.pop_front();
            m_Wake.notify_all();
            continue;
        }
        if (next.EndOfStream) {
            if (m_StillWanted && m_State == PlayerEmpty) {
                // Not one frame came out of the stream.
                SetState(lock, PlayerFailed);
                continue;
            }
            if (!m_Running || m_Rate < 0) {
                m_Wake.wait(lock);
                continue;
            }
            // The last frame stays up for its duration, then the end.
            if (!m_Options.Unpaced && NowUs() < m_DurationUs && m_DurationUs > 0) {
                WaitForClock(lock, m_DurationUs);
                continue;
            }
            m_Pictures.pop_front();
            Anchor();
            m_Running = false;
            m_Stats.Finished = true;
            SetState(lock, PlayerEnded);
            continue;
        }
        const bool immediately = m_StillWanted || m_Rate < 0 || m_Options.Unpaced;
        if (!immediately) {
            if (!m_Running) {
                m_Wake.wait(lock);
                continue;
            }
            const int64_t now = NowUs();
            if (now < next.PtsUs) {
                WaitForClock(lock, next.PtsUs);
                continue;
            }
            // Behind the clock with the following frame due too: skip this one.
            if (m_Pictures.size() > 1 && !m_Pictures[1].EndOfStream && m_Pictures[1].Serial == m_Serial &&
                now >= m_Pictures[1].PtsUs) {
                Recycle(next.Picture);
                m_Pictures.pop_front();
                ++m_Stats.FramesDropped;
                m_Wake.notify_all();
                continue;
            }
            m_Stats.MaxVideoLateMs = std::max(m_Stats.MaxVideoLateMs, (now - next.PtsUs) / 1000);
        }
        TVideoPicture picture = std::move(next.Picture);
        m_Pictures.pop_front();
        ShowPicture(lock, std::move(picture));
    }
}

void TPlayback::ShowPicture(TLock& lock, TVideoPicture&& picture) {
    const bool first = m_StillWanted;
    m_StillWanted = false;
    ++m_Stats.FramesShown;
    m_Presenting = true;
    m_Wake.notify_all();
    lock.unlock();
    m_Outlet.Present(picture);
    lock.lock();
    Recycle(picture);
    m_Presenting = false;
    m_Presented.notify_all();
    if (first && m_State == PlayerEmpty)
        SetState(lock, PlayerReady);
}

// Hands one decoded block to the output when the clock wants it: not while
// paused, never at another rate than 1 (faster and backwards play muted), the
// part before an exact seek's target cut off, late samples dropped and early
// ones held back. Lock not held.
void TPlayback::WriteSound(int16_t* samples, int count, int channels, int sampleRate, int64_t ptsUs,
                           int64_t serial) {
    int offset = 0;
    auto skipUs = [&](int64_t us) {
        const int skip = int(std::min<int64_t>(int64_t(count - offset), us * sampleRate / AV_TIME_BASE + 1));
        offset += skip;
        ptsUs += int64_t(skip) * AV_TIME_BASE / sampleRate;
    };
    TLock lock(m_Lock);
    for (;;) {
        if (m_Quit || serial != m_Serial || m_Rate != 1.0 || offset >= count)
            return;
        if (!m_Running) {
            m_Wake.wait(lock);
            continue;
        }
        if (m_SeekTargetUs >= 0 && ptsUs < m_SeekTargetUs) {
            skipUs(m_SeekTargetUs - ptsUs);
            continue;
        }
        const int64_t delayUs = m_Output->Delay() * AV_TIME_BASE / sampleRate;
        const int64_t diff = ptsUs - (NowUs() + delayUs);
        if (diff < -AudioSlackUs) {
            skipUs(-diff);
            continue;
        }
        if (diff > AudioSlackUs) {
            WaitForClock(lock, ptsUs - delayUs);
            continue;
        }
        break;
    }
    lock.unlock();
    const int32_t volume = std::clamp(m_Volume.load(), 0, 100);
    if (volume < 100) {
        for (int i = offset * channels; i < count * channels; ++i)
            samples[i] = int16_t(int32_t(samples[i]) * volume / 100);
    }
    const int64_t endUs = ptsUs + int64_t(count - offset) * AV_TIME_BASE / sampleRate;
    while (offset < count) {
        const size_t written =
            m_Output->Write(samples + size_t(offset) * size_t(channels), size_t(count - offset));
        offset += int(written);
        if (written > 0)
            continue;
        // Interrupted: a pause waits here, a seek, a rate or the end abandon the block.
        lock.lock();
        while (!m_Quit && serial == m_Serial && m_Rate == 1.0 && !m_Running) m_Wake.wait(lock);
        const bool abandon = m_Quit || serial != m_Serial || m_Rate != 1.0;
        lock.unlock();
        if (abandon)
            return;
        m_Output->Resume();
    }
    lock.lock();
    if (serial != m_Serial)
        return;
    m_Stats.AudioFramesWritten += count;
    const int64_t heardUs = endUs - m_Output->Delay() * AV_TIME_BASE / sampleRate;
    m_Stats.MaxAudioLateMs = std::max(m_Stats.MaxAudioLateMs, (NowUs() - heardUs) / 1000);
}

void TPlayback::AudioThread() {
    const int stream = m_Input->AudioStream();
    std::string error;
    TMediaInput::TCodec codec = m_Input->OpenDecoder(stream, 1, error);
    TFramePtr frame(av_frame_alloc());
    std::unique_ptr<SwrContext, TSwrDeleter> resampler;
    int channels = 0, sampleRate = 0;
    if (codec && frame) {
        sampleRate = codec->sample_rate;
        channels = std::min(codec->ch_layout.nb_channels, 2);
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        SwrContext* swr = nullptr;
        if (channels > 0 && sampleRate > 0 && sampleRate <= 384000 &&
            swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, sampleRate, &codec->ch_layout,
                                codec->sample_fmt, sampleRate, 0, nullptr) == 0 &&
            swr_init(swr) == 0)
            resampler.reset(swr);
        else
            swr_free(&swr);
    }
    // A stream we cannot play leaves the video to play silent.
    const bool playable = resampler && m_Output->Open(uint32_t(sampleRate), uint32_t(channels));
    std::vector<int16_t> samples;
    int64_t codecSerial = 0;
    TLock lock(m_Lock);
    while (!m_Quit) {
        if (m_AudioPackets.empty()) {
            m_Wake.wait(lock);
            continue;
        }
        TPacketItem item = m_AudioPackets.front();
        m_AudioPackets.pop_front();
        m_AudioBytes -= item.Bytes;
        m_Wake.notify_all();
        if (item.Serial != m_Serial || !playable) {
            if (item.EndOfStream && item.Serial == m_Serial)
                m_AudioEnded = true;
            av_packet_free(&item.Packet);
            continue;
        }
        lock.unlock();
        if (item.Serial != codecSerial) {
            avcodec_flush_buffers(codec.get());
            codecSerial = item.Serial;
        }
        auto receiveAll = [&] {
            while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
                const int64_t ptsUs = ToMediaUs(frame->best_effort_timestamp, stream);
                const int count = frame->nb_samples;
                samples.resize(size_t(count + 32) * size_t(channels));
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
                const int converted = swr_convert(resampler.get(), out, count + 32,
                                                  const_cast<const uint8_t**>(frame->extended_data), count);
                av_frame_unref(frame.get());
                if (converted > 0 && ptsUs != AV_NOPTS_VALUE)
                    WriteSound(samples.data(), converted, channels, sampleRate, ptsUs, item.Serial);
            }
        };
        AVPacket* packet = item.EndOfStream ? nullptr : item.Packet;
        if (avcodec_send_packet(codec.get(), packet) == AVERROR(EAGAIN)) {
            receiveAll();
            avcodec_send_packet(codec.get(), packet);
        }
        receiveAll();
        av_packet_free(&item.Packet);
        lock.lock();
        if (item.EndOfStream && item.Serial == m_Serial)
            m_AudioEnded = true;
    }
}

}  // namespace Platform::Video
