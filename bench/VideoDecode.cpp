// Demux and decode of a generated 1080p H.264 clip through the engine's
// threads into a null sink, against the plain libavcodec loop that
// `ffmpeg -threads N -i clip -f null -` runs (no ffmpeg program is installed
// here, so the baseline is that loop itself), with the same thread count.
// Goal: <= 1.3x.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ClipFixtures.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Video/VideoEngine.h"
#include "RatioReporter.h"

using namespace Platform;
using namespace Platform::Video;

namespace {

constexpr int Threads = 4;
constexpr int Frames = 120;

std::string g_Folder;

std::string ClipPath() {
    return g_Folder + "/c/clip.mp4";
}

// What the plain program does: read every packet, decode the video, drop it.
void BM_PlainLibavcodec(benchmark::State& state) {
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, ClipPath().c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        AVCodecContext* codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        codec->thread_count = Threads;
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        avcodec_open2(codec, decoder, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int64_t frames = 0;
        auto receive = [&] {
            while (avcodec_receive_frame(codec, frame) >= 0) {
                ++frames;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) == AVERROR(EAGAIN)) {
                receive();
                avcodec_send_packet(codec, packet);
            }
            av_packet_unref(packet);
            receive();
        }
        avcodec_send_packet(codec, nullptr);
        receive();
        benchmark::DoNotOptimize(frames);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
}

class TStates final : public IPlayerEventSink {
public:
    void SourceStateChanged(ISource*, int32_t state) override { Source = state; }
    void PlayerStateChanged(IPlayerControls*, int32_t state) override { Player = state; }
    int32_t Source = -1, Player = -1;
};

// Pumps the loop until done() (bounded by a minute).
template <typename F>
bool PumpUntil(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        ProcessMessages();
        WaitMessage(2);
    }
    return true;
}

// The engine: open, bind, run unpaced into no owner until the end.
void BM_EngineNullSink(benchmark::State& state) {
    TEngineOptions options;
    options.DecodeThreads = Threads;
    options.Unpaced = true;
    for (auto _ : state) {
        std::shared_ptr<IPlayer> player = CreateVideoEngine(options);
        TStates states;
        std::shared_ptr<IPlayerEventManager> manager;
        std::shared_ptr<IPlayerControls> controls;
        player->GetEventManager(manager);
        player->GetControls(controls);
        manager->Register(&states);
        manager->StartDelivery();
        std::shared_ptr<ISource> source;
        player->OpenSource("C:\\clip.mp4", source);
        source->StartOpening();
        if (!PumpUntil([&] { return states.Source >= SourceOpened; }) || states.Source != SourceOpened ||
            controls->Bind(source) != VideoOk || !PumpUntil([&] { return states.Player == PlayerReady; })) {
            state.SkipWithError("the engine did not open the clip");
            return;
        }
        controls->Run();
        if (!PumpUntil([&] { return states.Player == PlayerEnded; })) {
            state.SkipWithError("the engine did not reach the end");
            return;
        }
        TEngineStats stats;
        GetEngineStats(*player, stats);
        if (stats.FramesShown < Frames - 1)
            state.SkipWithError("frames were lost");
        controls->StopAndRelease();
        source->Close();
        manager->Unregister(&states);
    }
}

BENCHMARK(BM_PlainLibavcodec)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_EngineNullSink)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kivbench-video-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_Folder = pattern;
    std::filesystem::create_directories(g_Folder + "/c");
    setenv("KIV_ROOT", g_Folder.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + g_Folder + "/c").c_str(), 1);
    setenv("KIV_AUDIO", "null", 1);
    KivClipFixtures::TClipShape shape;
    shape.Kind = KivClipFixtures::TClipKind::H264Video;
    shape.Width = 1920;
    shape.Height = 1080;
    shape.Frames = Frames;
    shape.KeyFrameInterval = 30;
    std::string error;
    if (!KivClipFixtures::WriteClip(ClipPath(), shape, error)) {
        std::fprintf(stderr, "cannot make the clip: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_EngineNullSink/min_time:3.000/real_time",
                        "BM_PlainLibavcodec/min_time:3.000/real_time", 1.3);
    std::filesystem::remove_all(g_Folder);
    return 0;
}
