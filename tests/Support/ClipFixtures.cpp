#include "ClipFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <memory>

namespace KivClipFixtures {

namespace {

struct TEncoder {
    AVCodecContext* Codec = nullptr;
    AVStream* Stream = nullptr;
    AVFrame* Frame = nullptr;
    int64_t NextPts = 0;
    bool Done = false;
    ~TEncoder() {
        avcodec_free_context(&Codec);
        av_frame_free(&Frame);
    }
};

// RGB to the encoder's limited-range (or, for MJPEG, full-range) YUV.
void ToYuv(uint8_t r, uint8_t g, uint8_t b, bool full, uint8_t& y, uint8_t& u, uint8_t& v) {
    const double yy = 0.299 * r + 0.587 * g + 0.114 * b;
    const double uu = (b - yy) * 0.564 + 128, vv = (r - yy) * 0.713 + 128;
    y = uint8_t(std::lround(full ? yy : 16 + yy * 219 / 255));
    u = uint8_t(std::lround(full ? uu : 128 + (uu - 128) * 224 / 255));
    v = uint8_t(std::lround(full ? vv : 128 + (vv - 128) * 224 / 255));
}

void DrawFrame(AVFrame* frame, const TClipShape& shape, int number, bool full) {
    uint8_t y = 0, u = 0, v = 0;
    ToYuv(shape.Red, shape.Green, shape.Blue, full, y, u, v);
    const uint8_t black = full ? 0 : 16, white = full ? 255 : 235;
    for (int row = 0; row < shape.Height; ++row)
        for (int x = 0; x < shape.Width; ++x) {
            uint8_t luma = y;
            if (!shape.Solid && row < shape.Height / 2) {
                const int bit = x * StampBits / shape.Width;
                luma = (number >> bit) & 1 ? white : black;
            }
            frame->data[0][row * frame->linesize[0] + x] = luma;
        }
    for (int row = 0; row < shape.Height / 2; ++row)
        for (int x = 0; x < shape.Width / 2; ++x) {
            const bool stamp = !shape.Solid && row < shape.Height / 4;
            frame->data[1][row * frame->linesize[1] + x] = stamp ? 128 : u;
            frame->data[2][row * frame->linesize[2] + x] = stamp ? 128 : v;
        }
}

void Tone(AVFrame* frame, int64_t first) {
    for (int i = 0; i < frame->nb_samples; ++i) {
        const double sample = 0.1 * std::sin(2 * M_PI * 440.0 * double(first + i) / frame->sample_rate);
        for (int c = 0; c < frame->ch_layout.nb_channels; ++c) {
            if (frame->format == AV_SAMPLE_FMT_FLTP)
                reinterpret_cast<float*>(frame->data[c])[i] = float(sample);
            else
                reinterpret_cast<int16_t*>(frame->data[0])[i * frame->ch_layout.nb_channels + c] =
                    int16_t(sample * 32767);
        }
    }
}

bool Drain(AVFormatContext* format, TEncoder& encoder, AVFrame* frame) {
    if (avcodec_send_frame(encoder.Codec, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int got = avcodec_receive_packet(encoder.Codec, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            break;
        if (got < 0) {
            ok = false;
            break;
        }
        av_packet_rescale_ts(packet, encoder.Codec->time_base, encoder.Stream->time_base);
        packet->stream_index = encoder.Stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    return ok;
}

}  // namespace

bool WriteClip(const std::string& nativePath, const TClipShape& shape, std::string& error) {
    av_log_set_level(AV_LOG_ERROR);
    const char* muxer = "avi";
    AVCodecID videoCodec = AV_CODEC_ID_MJPEG, audioCodec = AV_CODEC_ID_NONE;
    switch (shape.Kind) {
        case TClipKind::MpegPs:
            muxer = "mpeg";
            videoCodec = AV_CODEC_ID_MPEG1VIDEO;
            audioCodec = AV_CODEC_ID_MP2;
            break;
        case TClipKind::MjpegAvi:
            break;
        case TClipKind::MjpegRaw:
            muxer = "mjpeg";
            break;
        case TClipKind::H264Mp4:
            muxer = "mp4";
            videoCodec = AV_CODEC_ID_H264;
            audioCodec = AV_CODEC_ID_AAC;
            break;
        case TClipKind::H264Video:
            muxer = "mp4";
            videoCodec = AV_CODEC_ID_H264;
            break;
    }
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, muxer, nativePath.c_str()) < 0) {
        error = "no muxer";
        return false;
    }
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> guard(format, [](AVFormatContext* f) {
        if (f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    });
    const bool full = videoCodec == AV_CODEC_ID_MJPEG;
    TEncoder video, audio;
    const AVCodec* codec = avcodec_find_encoder(videoCodec);
    if (!codec) {
        error = "no video encoder";
        return false;
    }
    video.Codec = avcodec_alloc_context3(codec);
    video.Codec->width = shape.Width;
    video.Codec->height = shape.Height;
    video.Codec->time_base = {1, shape.FramesPerSecond};
    video.Codec->framerate = {shape.FramesPerSecond, 1};
    video.Codec->gop_size = shape.KeyFrameInterval;
    video.Codec->pix_fmt = full ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    video.Codec->bit_rate = int64_t(shape.Width) * shape.Height * shape.FramesPerSecond / 2;
    if (videoCodec == AV_CODEC_ID_H264) {
        av_opt_set(video.Codec->priv_data, "preset", "ultrafast", 0);
        av_opt_set(video.Codec->priv_data, "crf", "20", 0);
        av_opt_set(video.Codec->priv_data, "tune", "zerolatency", 0);
        video.Codec->bit_rate = 0;
    }
    if (videoCodec == AV_CODEC_ID_MJPEG) {
        video.Codec->flags |= AV_CODEC_FLAG_QSCALE;
        video.Codec->global_quality = FF_QP2LAMBDA * 3;
    }
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        video.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video.Codec, codec, nullptr) < 0) {
        error = "the video encoder refuses";
        return false;
    }
    video.Stream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context(video.Stream->codecpar, video.Codec);
    video.Stream->time_base = video.Codec->time_base;
    video.Frame = av_frame_alloc();
    video.Frame->format = video.Codec->pix_fmt;
    video.Frame->width = shape.Width;
    video.Frame->height = shape.Height;
    av_frame_get_buffer(video.Frame, 0);

    audio.Done = true;
    if (audioCodec != AV_CODEC_ID_NONE) {
        const AVCodec* audioEncoder = avcodec_find_encoder(audioCodec);
        if (!audioEncoder) {
            error = "no audio encoder";
            return false;
        }
        audio.Codec = avcodec_alloc_context3(audioEncoder);
        audio.Codec->sample_rate = 44100;
        audio.Codec->sample_fmt = audioCodec == AV_CODEC_ID_AAC ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&audio.Codec->ch_layout, 2);
        audio.Codec->bit_rate = 128000;
        audio.Codec->time_base = {1, 44100};
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            audio.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(audio.Codec, audioEncoder, nullptr) < 0) {
            error = "the audio encoder refuses";
            return false;
        }
        audio.Stream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(audio.Stream->codecpar, audio.Codec);
        audio.Stream->time_base = audio.Codec->time_base;
        audio.Frame = av_frame_alloc();
        audio.Frame->format = audio.Codec->sample_fmt;
        audio.Frame->sample_rate = 44100;
        av_channel_layout_copy(&audio.Frame->ch_layout, &audio.Codec->ch_layout);
        audio.Frame->nb_samples = audio.Codec->frame_size;
        av_frame_get_buffer(audio.Frame, 0);
        audio.Done = false;
    }
    if (avio_open(&format->pb, nativePath.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(format, nullptr) < 0) {
        error = "cannot write the file";
        return false;
    }
    const int64_t totalSamples = int64_t(shape.Frames) * 44100 / shape.FramesPerSecond;
    bool ok = true;
    while (ok && !(video.Done && audio.Done)) {
        // Interleave by time: whichever stream is behind writes next.
        const bool videoNext =
            audio.Done || (!video.Done && av_compare_ts(video.NextPts, video.Codec->time_base, audio.NextPts,
                                                        audio.Codec->time_base) <= 0);
        if (videoNext) {
            if (video.NextPts >= shape.Frames) {
                ok = Drain(format, video, nullptr);
                video.Done = true;
                continue;
            }
            av_frame_make_writable(video.Frame);
            DrawFrame(video.Frame, shape, int(video.NextPts), full);
            video.Frame->pts = video.NextPts++;
            ok = Drain(format, video, video.Frame);
        } else {
            if (audio.NextPts >= totalSamples) {
                ok = Drain(format, audio, nullptr);
                audio.Done = true;
                continue;
            }
            av_frame_make_writable(audio.Frame);
            Tone(audio.Frame, audio.NextPts);
            audio.Frame->pts = audio.NextPts;
            audio.NextPts += audio.Frame->nb_samples;
            ok = Drain(format, audio, audio.Frame);
        }
    }
    if (!ok || av_write_trailer(format) < 0) {
        error = "encoding failed";
        return false;
    }
    return true;
}

int CountDecodableFrames(const std::string& nativePath) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, nativePath.c_str(), nullptr, nullptr) < 0)
        return -1;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> guard(
        format, [](AVFormatContext* f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(format, nullptr) < 0)
        return -1;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return -1;
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codecGuard(
        codec, [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0)
        return -1;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) >= 0) ++frames;
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(codec, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    receive();
    av_packet_free(&packet);
    av_frame_free(&frame);
    return frames;
}

int ReadFrameStamp(const uint8_t* pixels, int width, int height, int stride) {
    if (width < StampBits || height < 4)
        return -1;
    const int y = height / 4;
    const uint8_t* row = pixels + size_t(height - 1 - y) * size_t(stride);
    int number = 0;
    for (int bit = 0; bit < StampBits; ++bit) {
        const int x = (2 * bit + 1) * width / (2 * StampBits);
        const int luma = (row[x * 3] + row[x * 3 + 1] + row[x * 3 + 2]) / 3;
        if (luma > 96 && luma < 160)
            return -1;
        if (luma >= 160)
            number |= 1 << bit;
    }
    return number;
}

}  // namespace KivClipFixtures
