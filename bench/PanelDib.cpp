// The panel's drawing family beside plain memory operations, in one run:
// Draw (Transparency 0) of a 1920 x 1080 buffer against memcpy of its bytes
// (goal: time at most 2x, i.e. at least 0.5x the throughput), FillRect
// against memset (the same goal), and one prism frame of a 136 x 1080 face
// pair against memcpy of the two faces' bytes (goal: at most 8x), with the
// same frame through the plain narrowing beside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Player/Panel/KivDibGroup.h"
#include "Player/Panel/KivDib_Narrow.h"
#include "RatioReporter.h"

namespace {

TKivDib& Frame(int which) {
    static TKivDib frames[2];
    TKivDib& frame = frames[which];
    if (frame.GetWidth() == 0) {
        frame.SetSize(1920, 1080);
        frame.FillRect(0, 0, 1920, 1080, 0x00336699);
    }
    return frame;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(Frame(0).GetBufferSize()), 0x40), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}

void BM_Draw(benchmark::State& state) {
    for (auto _ : state) {
        Frame(0).Draw(&Frame(1), 0, 0, 1920, 1080, 0, 0);
        benchmark::ClobberMemory();
    }
}

void BM_Memset(benchmark::State& state) {
    std::vector<uint8_t> to(size_t(Frame(0).GetBufferSize()));
    for (auto _ : state) {
        std::memset(to.data(), 0x66, to.size());
        benchmark::ClobberMemory();
    }
}

void BM_FillRect(benchmark::State& state) {
    for (auto _ : state) {
        Frame(1).FillRect(0, 0, 1920, 1080, 0x00445566);
        benchmark::ClobberMemory();
    }
}

// Random pixels: no row repeats the one above, so no frame can reuse a row
// (the worst case; panel artwork repeats most of its rows).
struct TFaces {
    TKivDib Front, Back;
    TFaces() {
        std::mt19937 random(55);
        for (TKivDib* face : {&Front, &Back}) {
            face->SetSize(136, 1080);
            for (int32_t y = 0; y < face->GetHeight(); ++y)
                for (int32_t i = 0; i < face->GetWidth() * 3; ++i)
                    face->Row(y)[i] = static_cast<uint8_t>(random());
        }
    }
};

TFaces& Faces() {
    static TFaces faces;
    return faces;
}

void BM_MemcpyFaces(benchmark::State& state) {
    const size_t bytes = 2 * size_t(Faces().Front.GetBufferSize());
    std::vector<uint8_t> from(bytes, 0x40), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

void BM_NextFrame(benchmark::State& state) {
    TKivDibRotate rotor;
    rotor.Faces().Add(&Faces().Front);
    rotor.Faces().Add(&Faces().Back);
    rotor.SetSteps(10);
    rotor.Prepare();
    // Frame 5: both faces on show. NextFrame draws the frame it stands on and
    // Advance moves on, so the loop times the drawing of one frame alone.
    for (int i = 0; i < 5; ++i) rotor.Advance();
    for (auto _ : state) {
        int32_t left = 0, right = 0;
        rotor.NextFrame(left, right);
        benchmark::ClobberMemory();
    }
}

// The frame in each vector form this processor runs (0 portable, 1 SSE4.1,
// 2 AVX2, 3 AVX-512 VBMI; a form it lacks runs the best it has).
void BM_NextFrameForm(benchmark::State& state) {
    const TKivNarrowVector used = SetKivNarrowVectorLevel(static_cast<TKivNarrowVector>(state.range(0)));
    state.SetLabel("form " + std::to_string(static_cast<int>(used)));
    BM_NextFrame(state);
    SetKivNarrowVectorLevel(KivNarrowVectorSupported());
}

// The same frame through the plain narrowing (a division per byte, the runs
// worked out per call and walked per row): the form the frame had before it
// was planned, for comparison in the same run.
void BM_NextFramePlain(benchmark::State& state) {
    TKivDibRotate rotor;
    rotor.Faces().Add(&Faces().Front);
    rotor.Faces().Add(&Faces().Back);
    rotor.SetSteps(10);
    rotor.Prepare();
    const TKivDibRotate::TFrame& frame = rotor.GetFrame(5);
    auto narrow = [&](int32_t face, int32_t from, int32_t to) {
        const TKivDib& image = face == 0 ? Faces().Front : Faces().Back;
        TKivNarrowRows rows;
        rows.Source = image.Row(0);
        rows.SourceStep = -static_cast<ptrdiff_t>(image.GetStride());
        rows.SourceWidth = image.GetWidth();
        rows.Target = rotor.Row(0);
        rows.TargetStep = -static_cast<ptrdiff_t>(rotor.GetStride());
        rows.TargetWidth = rotor.GetWidth();
        rows.Rows = std::min(image.GetHeight(), rotor.GetHeight());
        KivNarrowColumnsPlain(rows, from, to - from);
    };
    for (auto _ : state) {
        narrow(frame.FaceA, frame.LeftA, frame.RightA);
        if (frame.TwoFaces)
            narrow(frame.FaceB, frame.LeftB, frame.RightB);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFaces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextFramePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextFrameForm)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_Draw", "BM_Memcpy", 2);
    reporter.PrintRatio("BM_FillRect", "BM_Memset", 2);
    reporter.PrintRatio("BM_NextFrame", "BM_MemcpyFaces", 8);
    std::printf("(for comparison, the plain narrowing: ");
    reporter.PrintRatio("BM_NextFramePlain", "BM_MemcpyFaces", 8);
    std::printf(")\n");
    benchmark::Shutdown();
    return 0;
}
