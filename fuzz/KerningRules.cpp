// Arbitrary bytes as a glyph font's kerning rules and as a text laid out with
// them: the first half of the input is the rule lines, the rest the text; the
// second byte picks the wrap mode and bounds. Nothing may crash, and every run
// must lie inside the laid-out rectangle.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"

namespace {

struct TFontSetup {
    TKivBitmaps* Bitmaps = new TKivBitmaps();
    TKivFont* Font = new TKivFont();
    TFontSetup() {
        for (int code = 32; code < 256; ++code) {
            std::string name = TKivFont::GlyphName(static_cast<uint8_t>(code));
            if (name.empty())
                continue;
            auto* image = new TKivBitmap();
            image->SetImageSize(1 + code % 7, 10);
            Bitmaps->Add(name, image);
            TObject::Free(image);
        }
        Font->SetBitmaps(Bitmaps);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFontSetup setup;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0] % 3, bounds = data[1];
    std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string rules = bytes.substr(0, bytes.size() / 2);
    std::string text = bytes.substr(bytes.size() / 2);
    setup.Font->Kerning().SetText(rules);
    setup.Font->CharacterSpacing = int8_t(bounds) / 16;
    setup.Font->LineSpacing = int8_t(bounds) / 32;
    TKivTextRect rect;
    setup.Font->LayoutText(text, bounds % 3, mode, "...", 1 + bounds, 1 + bounds / 2, rect);
    for (const auto& line : rect.Lines)
        for (const auto& run : line.Runs)
            if (line.X + run.X < 0 || line.X + run.X + run.Width > rect.Width || line.Y < 0)
                std::abort();
    return 0;
}
