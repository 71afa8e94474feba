#include "Graphics/Assets/FontManager.h"

#include <memory>

namespace {

struct TSharedFonts {
    std::unique_ptr<Platform::Gdi::TFont> Verdana;
    std::unique_ptr<Platform::Gdi::TFont> Arial;
    std::unique_ptr<Platform::Gdi::TFont> KivFontX;

    TSharedFonts() {
        for (auto [font, face] :
             {std::pair{&Verdana, "Verdana"}, {&Arial, "Arial"}, {&KivFontX, "KivFontX"}}) {
            *font = std::make_unique<Platform::Gdi::TFont>();
            (*font)->SetName(face);
        }
    }
};

TSharedFonts& SharedFonts() {
    static TSharedFonts fonts;
    return fonts;
}

}  // namespace

Platform::Gdi::TFont* TFontManager::GetVerdana() {
    return SharedFonts().Verdana.get();
}

Platform::Gdi::TFont* TFontManager::GetKivFontX() {
    return SharedFonts().KivFontX.get();
}

int32_t FontHeightOfPoints(int32_t points) {
    constexpr int32_t PixelsPerInch = 96;
    const int64_t scaled = int64_t(points) * PixelsPerInch;
    return -static_cast<int32_t>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}
