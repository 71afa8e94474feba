// One decoded 1080p frame into the photo browser's video node, the way a
// playing frame goes: the engine's conversion to the toolkit's 24-bit rows,
// PresentFrame (the copy under the frame lock and the posted message) and the
// loop taking the frame into the node's picture. The baseline is a plain
// sws_scale of the same frame into a buffer. Goal: <= 1.5x.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "ClipFixtures.h"
#include "KivMediaCommunication/KivMessageWindow.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "Platform/Video/MediaInput.h"
#include "RatioReporter.h"

namespace {

AVFrame* g_Frame = nullptr;

// The first frame of the clip, decoded plainly.
AVFrame* DecodeFirstFrame(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
        return nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool got = false;
    while (!got && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
            got = avcodec_receive_frame(codec, frame) >= 0;
        av_packet_unref(packet);
    }
    if (!got) {
        avcodec_send_packet(codec, nullptr);
        got = avcodec_receive_frame(codec, frame) >= 0;
    }
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (!got)
        av_frame_free(&frame);
    return frame;
}

void BM_PlainSwsScale(benchmark::State& state) {
    SwsContext* sws =
        sws_getContext(g_Frame->width, g_Frame->height, AVPixelFormat(g_Frame->format), g_Frame->width,
                       g_Frame->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const int stride = (g_Frame->width * 3 + 3) & ~3;
    std::vector<uint8_t> buffer(size_t(stride) * size_t(g_Frame->height));
    for (auto _ : state) {
        uint8_t* planes[1] = {buffer.data()};
        int strides[1] = {stride};
        sws_scale(sws, g_Frame->data, g_Frame->linesize, 0, g_Frame->height, planes, strides);
        benchmark::DoNotOptimize(buffer.data());
    }
    sws_freeContext(sws);
}

void BM_FrameIntoNode(benchmark::State& state) {
    TVideoNode* node = new TVideoNode();
    node->SetBounds(0, 0, g_Frame->width, g_Frame->height);
    Platform::Video::TFrameConverter converter;
    Platform::Video::TVideoPicture picture;
    for (auto _ : state) {
        if (!converter.Convert(g_Frame, picture)) {
            state.SkipWithError("the frame does not convert");
            break;
        }
        node->PresentFrame({picture.Width, picture.Height, picture.Stride, picture.Pixels.data(), 0});
        node->MessageWindow()->ProcessMessages();
    }
    if (node->FramesShown() < int64_t(state.iterations()))
        state.SkipWithError("a frame did not reach the node");
    TObject::Free(node);
}

BENCHMARK(BM_PlainSwsScale)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FrameIntoNode)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kivbench-videonode-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    setenv("KIV_ROOT", folder.c_str(), 1);
    KivClipFixtures::TClipShape shape;
    shape.Kind = KivClipFixtures::TClipKind::H264Video;
    shape.Width = 1920;
    shape.Height = 1080;
    shape.Frames = 3;
    std::string error;
    const std::string clip = folder + "/clip.mp4";
    if (!KivClipFixtures::WriteClip(clip, shape, error) || !(g_Frame = DecodeFirstFrame(clip))) {
        std::fprintf(stderr, "cannot make the frame: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_FrameIntoNode/min_time:2.000/real_time",
                        "BM_PlainSwsScale/min_time:2.000/real_time", 1.5);
    av_frame_free(&g_Frame);
    std::filesystem::remove_all(folder);
    return 0;
}
