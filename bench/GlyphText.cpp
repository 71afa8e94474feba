// Glyph text: laying out and painting a paragraph of 1000 characters with a
// glyph font, beside the plain baseline of the same pixel copies done with
// memcpy (one row copy per glyph row into a 24-bit block). Prints the ratio
// baseline time / glyph-text time (goal: at least 0.25x, since layout adds
// kerning, wrapping and run bookkeeping to the copies).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"

namespace {

constexpr int32_t GlyphHeight = 16;
constexpr int32_t MaxWidth = 800;

std::map<std::string, double> g_Best;

void Record(const std::string& name, double seconds, int64_t iterations) {
    double perIteration = seconds / double(std::max<int64_t>(iterations, 1));
    auto it = g_Best.find(name);
    if (it == g_Best.end() || perIteration < it->second)
        g_Best[name] = perIteration;
}

struct TSetup {
    TKivBitmaps* Bitmaps = new TKivBitmaps();
    TKivFont* Font = new TKivFont();
    TKivBitmap* Target = new TKivBitmap();
    std::string Text;
    TSetup() {
        for (int code = 32; code < 127; ++code) {
            std::string name = TKivFont::GlyphName(static_cast<uint8_t>(code));
            if (name.empty())
                continue;
            auto* image = new TKivBitmap();
            int32_t width = 6 + code % 5;
            image->SetImageSize(width, GlyphHeight);
            image->FillRect(TRect{0, 0, width, GlyphHeight}, 0x00FF00FF);
            image->FillRect(TRect{1, 2, width - 1, GlyphHeight - 2}, 0x00102030u + uint32_t(code));
            Bitmaps->Add(name, image);
            TObject::Free(image);
        }
        Font->SetBitmaps(Bitmaps);
        Font->Kerning().SetText("UA.UV=-1\nUT.LO=-1");
        const std::string words = "The quick brown fox jumps over the lazy dog, AVATAR: To-do. ";
        while (Text.size() < 1000) Text += words;
        Text.resize(1000);
        Target->SetImageSize(MaxWidth, 400);
    }
    ~TSetup() {
        TObject::Free(Target);
        TObject::Free(Font);
        TObject::Free(Bitmaps);
    }
};

TSetup& Setup() {
    static TSetup setup;
    return setup;
}

void BM_GlyphText(benchmark::State& state) {
    TSetup& s = Setup();
    TKivTextRect rect;
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        s.Font->LayoutText(s.Text, 0, 2, "...", MaxWidth, INT_MAX, rect);
        s.Font->PaintText(s.Target, rect, 0, 0);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record("glyph", total, state.iterations());
}

// The copies alone: every glyph's rows memcpy'd into a block of the same size.
void BM_MemcpyGlyphs(benchmark::State& state) {
    TSetup& s = Setup();
    TKivTextRect rect;
    s.Font->LayoutText(s.Text, 0, 2, "...", MaxWidth, INT_MAX, rect);
    const int32_t stride = (rect.Width * 3 + 3) & ~3;
    std::vector<uint8_t> block(size_t(stride) * size_t(std::max(rect.Height, 1)));
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& line : rect.Lines)
            for (const auto& run : line.Runs) {
                const TKivBitmapData& src = run.Glyph->GetImageData();
                for (int32_t y = 0; y < rect.FontHeight; ++y)
                    std::memcpy(
                        block.data() + size_t(line.Y + y) * size_t(stride) + size_t(line.X + run.X) * 3,
                        src.Row(rect.FontTop + y), size_t(run.Width) * 3);
            }
        benchmark::DoNotOptimize(block.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record("memcpy", total, state.iterations());
}

BENCHMARK(BM_MemcpyGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Best.count("glyph") && g_Best.count("memcpy"))
        std::printf(
            "ratio GlyphText 1000 chars (memcpy time / layout+paint time, best run): %.2fx (goal >= 0.25x)\n",
            g_Best["memcpy"] / g_Best["glyph"]);
    return 0;
}
