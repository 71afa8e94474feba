// GrabVideoFrame: the still a thumbnail shows.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "Platform/Video/MediaInput.h"

namespace Platform::Video {

namespace {

// A stream of undecodable packets must not keep a thumbnail thread forever.
constexpr int MaxGrabPackets = 3000;

struct TPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Decodes from the demuxer's position until the frame showing at targetMs
// (every frame counts when targetMs is negative: the first one is taken).
// True with frame holding it, or the last frame decoded before the end.
bool DecodeUntil(TMediaInput& input, AVCodecContext* codec, int64_t targetMs, const std::atomic<bool>* abort,
                 AVFrame* frame) {
    std::unique_ptr<AVPacket, TPacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, TFrameDeleter> decoded(av_frame_alloc());
    const AVRational timeBase = input.Format()->streams[input.VideoStream()]->time_base;
    bool have = false;
    bool draining = false;
    bool pending = false;
    for (int packets = 0; packets < MaxGrabPackets; ++packets) {
        if (abort && abort->load())
            return false;
        if (pending) {
            pending = false;
            if (avcodec_send_packet(codec, packet.get()) != AVERROR(EAGAIN))
                av_packet_unref(packet.get());
            else
                pending = true;
        } else if (!draining) {
            const int read = av_read_frame(input.Format(), packet.get());
            if (read < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
            } else {
                if (packet->stream_index != input.VideoStream()) {
                    av_packet_unref(packet.get());
                    continue;
                }
                // Frames waiting to be taken refuse the packet (EAGAIN): keep it for the next round.
                if (avcodec_send_packet(codec, packet.get()) != AVERROR(EAGAIN))
                    av_packet_unref(packet.get());
                else
                    pending = true;
            }
        }
        for (;;) {
            const int got = avcodec_receive_frame(codec, decoded.get());
            if (got == AVERROR_EOF)
                return have;
            if (got < 0)
                break;
            av_frame_unref(frame);
            av_frame_move_ref(frame, decoded.get());
            have = true;
            const int64_t pts = frame->best_effort_timestamp;
            if (targetMs < 0 || pts == AV_NOPTS_VALUE)
                return true;
            const int64_t endMs =
                av_rescale_q(pts + std::max<int64_t>(frame->pkt_duration, 1), timeBase, {1, 1000});
            if (endMs > targetMs)
                return true;
        }
    }
    return have;
}

}  // namespace

bool GrabVideoFrame(TMediaInput& input, double fraction, const std::atomic<bool>* abort,
                    TVideoPicture& picture, std::string& error) {
    if (input.VideoStream() < 0) {
        error = "no video stream";
        return false;
    }
    // One thread: thumbnails are made one after another on a thread of their own.
    TMediaInput::TCodec codec = input.OpenDecoder(input.VideoStream(), 1, error);
    if (!codec)
        return false;
    std::unique_ptr<AVFrame, TFrameDeleter> frame(av_frame_alloc());
    bool found = false;
    const int64_t targetMs = int64_t(double(input.DurationMs()) * fraction);
    if (targetMs > 0 && input.CanSeek() &&
        avformat_seek_file(input.Format(), -1, INT64_MIN, targetMs * 1000, targetMs * 1000, 0) >= 0) {
        found = DecodeUntil(input, codec.get(), targetMs, abort, frame.get());
        if (!found && !(abort && abort->load())) {
            // Nothing decodable after the target: fall back to the first frame.
            avcodec_flush_buffers(codec.get());
            avformat_seek_file(input.Format(), -1, INT64_MIN, 0, 0, 0);
        }
    }
    if (!found && !(abort && abort->load()))
        found = DecodeUntil(input, codec.get(), -1, abort, frame.get());
    if (abort && abort->load()) {
        error = "aborted";
        return false;
    }
    TFrameConverter converter;
    if (!found || !converter.Convert(frame.get(), picture)) {
        error = "no decodable video frame";
        return false;
    }
    const int64_t pts = frame->best_effort_timestamp;
    picture.PositionMs =
        pts == AV_NOPTS_VALUE
            ? 0
            : av_rescale_q(pts, input.Format()->streams[input.VideoStream()]->time_base, {1, 1000});
    return true;
}

}  // namespace Platform::Video
