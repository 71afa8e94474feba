#pragma once
// Hand-made panel containers: every image a solid colour of its own, so a
// key's look names the image it shows.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "Player/Panel/ButtonAsset.h"

namespace PanelTest {

inline uint32_t ColorOf(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash & 0xFFFFFF;
}

inline std::unique_ptr<TKivDib> Image(const std::string& name, int32_t width, int32_t height) {
    auto dib = std::make_unique<TKivDib>();
    dib->SetSize(width, height);
    dib->FillRect(0, 0, width, height, ColorOf(name));
    return dib;
}

inline void AddImages(TDIBContainer& container, std::initializer_list<const char*> names, int32_t width = 136,
                      int32_t height = 13) {
    for (const char* name : names) container.Add(name, Image(name, width, height));
}

// The colour of a pixel of a buffer as 0x00BBGGRR.
inline uint32_t ColorAt(const TKivDib& dib, int32_t x, int32_t y) {
    const uint8_t* p = dib.Row(y) + x * 3;
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

inline std::unique_ptr<TPanelAssets> MakeAssets() {
    auto assets = std::make_unique<TPanelAssets>();
    assets->Arrows = std::make_unique<TDIBContainer>();
    AddImages(
        *assets->Arrows,
        {"VOIDN", "VOIDR", "LEFTN", "LEFTR", "LEFTRR", "LEFTRA", "RIGHTN", "RIGHTR", "RIGHTRR", "RIGHTRA"},
        14, 13);
    assets->Sources = std::make_unique<TDIBContainer>();
    AddImages(*assets->Sources, {"CDN", "CDNA", "CDR", "CDRA", "EMPTYN", "EMPTYR", "MUTER", "MUTERA"});
    assets->Misc = std::make_unique<TDIBContainer>();
    AddImages(*assets->Misc, {"EMPTY"});
    assets->Misc->Add("LOGO", Image("LOGO", 136, 68));
    assets->Controls = std::make_unique<TDIBContainer>();
    AddImages(*assets->Controls, {"EXITN", "EXITNA", "EXITR", "EXITRA", "HOLDN", "HOLDNA", "HOLDR", "VOLUPN",
                                  "VOLUPR", "VOLUPRA", "BARE"});
    assets->Menus = std::make_unique<TDIBContainer>();
    assets->Pad = std::make_unique<TDIBContainer>();
    AddImages(*assets->Pad, {"PADLEFTN", "PADLEFTNA", "PADLEFTR", "PADLEFTRR", "PADLEFTRA", "PADTOPN",
                             "PADTOPNA", "PADTOPR", "PADTOPRA"});
    assets->Font = std::make_unique<TDIBContainer>();
    return assets;
}

}  // namespace PanelTest
