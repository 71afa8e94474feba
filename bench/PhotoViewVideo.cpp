// The photo view playing a generated MJPEG clip (1280 x 720, every frame
// stamped with its number) on a 1920 x 1080 headless surface, same run:
//  - A trackbar seek to a stamped frame, until that frame is in the video
//    node and the window has painted it, against a plain av_seek_frame plus
//    the decode of the same frame (goal: <= 1.3x).
//  - One frame into the node and onto the surface with the bars over the
//    video, against the same frame with the bars hidden (goal: <= 1.5x).
// Prints both ratios.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ClipFixtures.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
#include "PhotoViewScene.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace {

constexpr int ClipFrames = 100, FramesPerSecond = 25;
constexpr int FrameMs = 1000 / FramesPerSecond;

std::filesystem::path g_Folder;
std::string g_Clip;

int Stamp(const TKivBitmap& picture) {
    const TKivBitmapData& image = picture.Image();
    if (!image.Bits || image.Width <= 0)
        return -1;
    return KivClipFixtures::ReadFrameStamp(image.Bits, image.Width, image.Height, image.Stride);
}

// The frames to seek to, in an order that jumps both ways.
int TargetFrame(int64_t i) {
    static const int Frames[] = {61, 17, 88, 40, 3, 72, 29, 95, 52, 8};
    return Frames[i % 10];
}

// The view playing the clip, paused on its first frame.
struct TScene : KivBenchPhotoView::TViewScene {
    TScene() {
        View->ShowItem("C:\\clip.avi");
        while (!Player()->Started() || Stamp(*Node()->Picture()) < 0) Wait();
        Player()->Pause();
        Pump();
    }
    TVideoPlayerEx* Player() const { return View->GetVideoPlayer(); }
    TVideoNode* Node() const { return Player()->Panel()->Video(); }
};

void BM_TrackbarSeekToSurface(benchmark::State& state) {
    TScene scene;
    const int64_t duration = scene.Player()->GetDuration();
    int64_t i = 0;
    for (auto _ : state) {
        const int frame = TargetFrame(i++);
        // The trackbar value whose target lands inside the frame.
        const int32_t value = int32_t((int64_t(frame) * FrameMs + FrameMs / 2) * 999 / duration);
        const int expected = int(duration * value / 999 / FrameMs);
        const int64_t paints = scene.Image->Paints;
        scene.View->TrackbarPress(nullptr, value);
        scene.View->VideoFooter()->Dragging = false;
        while (Stamp(*scene.Node()->Picture()) != expected || scene.Image->Paints == paints) TScene::Wait();
    }
}

// av_seek_frame to the same frames and the decode of the first frame at or
// after the target.
void BM_PlainSeekAndDecode(benchmark::State& state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, g_Clip.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError("the clip does not open");
        return;
    }
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* video = format->streams[stream];
    const AVCodec* decoder = avcodec_find_decoder(video->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, video->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t i = 0;
    for (auto _ : state) {
        const int target = TargetFrame(i++);
        const int64_t ts =
            av_rescale_q(int64_t(target) * FrameMs + FrameMs / 2, AVRational{1, 1000}, video->time_base);
        av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
        bool done = false;
        while (!done && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                while (!done && avcodec_receive_frame(codec, frame) >= 0)
                    done = frame->best_effort_timestamp + frame->pkt_duration > ts;
            av_packet_unref(packet);
        }
        benchmark::DoNotOptimize(frame->data[0]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}

// One frame presented to the node, taken on the loop and painted to the
// surface, the bars shown (argument 1) or hidden (0).
void BM_FrameToSurface(benchmark::State& state) {
    TScene scene;
    const bool bars = state.range(0) != 0;
    if (bars)
        scene.View->ShowBars(true);
    TScene::Pump();
    if (scene.View->BarsShown() != bars) {
        state.SkipWithError("the bars did not follow");
        return;
    }
    const TKivBitmapData& shown = scene.Node()->Picture()->Image();
    std::vector<uint8_t> pixels(shown.Bits, shown.Bits + size_t(shown.Stride) * size_t(shown.Height));
    const Platform::Video::TVideoFrame frame{shown.Width, shown.Height, shown.Stride, pixels.data(), 0};
    for (auto _ : state) {
        const int64_t paints = scene.Image->Paints;
        scene.Node()->PresentFrame(frame);
        while (scene.Image->Paints == paints) TScene::Wait();
    }
    scene.View->ShowBars(false);
}

BENCHMARK(BM_TrackbarSeekToSurface)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainSeekAndDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FrameToSurface)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    g_Folder = std::filesystem::temp_directory_path() /
               ("kiv-bench-viewvideo-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder);
    ::setenv("KIV_DRIVES", ("C=" + g_Folder.string()).c_str(), 1);
    ::setenv("KIV_ROOT", g_Folder.string().c_str(), 1);
    Platform::ReloadDriveTable();
    KivClipFixtures::TClipShape shape;
    shape.Kind = KivClipFixtures::TClipKind::MjpegAvi;
    shape.Width = 1280;
    shape.Height = 720;
    shape.FramesPerSecond = FramesPerSecond;
    shape.Frames = ClipFrames;
    std::string error;
    g_Clip = (g_Folder / "clip.avi").string();
    if (!KivClipFixtures::WriteClip(g_Clip, shape, error)) {
        std::fprintf(stderr, "cannot make the clip: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TrackbarSeekToSurface/min_time:2.000/real_time",
                        "BM_PlainSeekAndDecode/min_time:2.000/real_time", 1.3);
    reporter.PrintRatio("BM_FrameToSurface/1/min_time:2.000/real_time",
                        "BM_FrameToSurface/0/min_time:2.000/real_time", 1.5);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_Folder);
    return 0;
}
