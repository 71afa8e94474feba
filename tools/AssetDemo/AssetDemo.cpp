// kiv_assetdemo: writes what the generated artwork looks like, for a person to
// look at: the icon collection of each presentation as the graphics manager
// hands it out (PcIconSheet.bmp, TvIconSheet.bmp: every image on a grey tile,
// its name below it) and a sample line of every glyph collection
// (GlyphSample.bmp).
//
//   kiv_assetdemo <out folder>
//
// Runs without a display; reads the collections from the program folder's
// assets (or $KIV_ASSETS).

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/FontAssets.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Platform/Classes/Exception.h"

namespace {

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

void CopyInto(TKivBitmap& sheet, TKivBitmap& image, int32_t x, int32_t y) {
    const TKivBitmapData& dst = sheet.GetWritableImageData();
    const TKivBitmapData& src = image.GetImageData();
    const int32_t width = std::min(src.Width, dst.Width - x), height = std::min(src.Height, dst.Height - y);
    if (width > 0 && height > 0)
        sheet.Routines()->Copy(&dst, &src, x, y, width, height, 0, 0);
}

// A label font: the GDI text engine, small, light grey on the sheet colour.
TOwned<TKivFont> LabelFont(uint32_t background) {
    TOwned<TKivFont> font(new TKivFont());
    font->GdiFont().SetName("DejaVu Sans");
    font->GdiFont().SetHeight(-9);
    font->GdiFont().SetColor(0xDCDCDC);
    font->GdiColor = background;
    return font;
}

void WriteIconSheet(TKivBitmaps& icons, const std::string& path) {
    constexpr int32_t Cell = 86, LabelHeight = 14, Columns = 12;
    constexpr uint32_t Background = 0x202020, Tile = 0x808080;
    const int32_t rows = (icons.Count() + Columns - 1) / Columns;
    TOwned<TKivBitmap> sheet(new TKivBitmap());
    sheet->ChangeImageSize(Columns * Cell, rows * (Cell + LabelHeight), pf24bit);
    // GDI text moves its target to GDI storage and back for every label;
    // a sheet that stays there is not copied each time.
    sheet->SetStorage(0);
    sheet->FillRect(TRect{0, 0, sheet->ImageWidth(), sheet->ImageHeight()}, Background);
    TOwned<TKivFont> label = LabelFont(Background);
    for (int i = 0; i < icons.Count(); ++i) {
        TKivBitmap* image = icons.Bitmaps(i);
        const int32_t x = (i % Columns) * Cell, y = (i / Columns) * (Cell + LabelHeight);
        const int32_t w = std::min(image->ImageWidth(), Cell - 4),
                      h = std::min(image->ImageHeight(), Cell - 4);
        const int32_t left = x + (Cell - w) / 2, top = y + (Cell - h) / 2;
        sheet->FillRect(TRect{left - 2, top - 2, left + w + 2, top + h + 2}, Tile);
        CopyInto(*sheet, *image, left, top);
        TKivTextRect rect;
        label->LayoutText(icons.Names(i), 2, 0, "", Cell - 2, LabelHeight, rect);
        label->PaintText(sheet.get(), rect, x + 1 + (Cell - 2 - rect.Width) / 2, y + Cell);
    }
    sheet->SaveToFile(path);
}

void WriteGlyphSample(TFontAssetsForm& fonts, const std::string& path) {
    const std::string text =
        "Favourites 0123456789 Jazz & Blues, (Live) - \xC3\x84rger \xC3\xA9t\xC3\xA9 99%?";
    constexpr uint32_t Background = 0x101010;
    struct TLine {
        TGlyphAssetId Glyphs;
        int32_t FontTop;
        int32_t FontHeight;
    };
    std::vector<TLine> lines;
    for (int i = 0; i < GlyphAssetCount; ++i) {
        const auto id = static_cast<TGlyphAssetId>(i);
        if (id == gaFrutiger12B || id == gaFrutiger12GB) {
            for (int32_t top : {2, 17, 32}) lines.push_back({id, top, 12});
        } else {
            lines.push_back({id, 0, 0});
        }
    }
    constexpr int32_t Width = 900, LineHeight = 30, LabelWidth = 170;
    TOwned<TKivBitmap> sheet(new TKivBitmap());
    sheet->ChangeImageSize(Width, static_cast<int32_t>(lines.size()) * LineHeight, pf24bit);
    sheet->SetStorage(0);
    sheet->FillRect(TRect{0, 0, Width, sheet->ImageHeight()}, Background);
    TOwned<TKivFont> label = LabelFont(Background);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t y = static_cast<int32_t>(i) * LineHeight;
        TKivTextRect rect;
        label->LayoutText(TFontAssetsForm::GlyphsName(lines[i].Glyphs), 0, 0, "", LabelWidth, LineHeight,
                          rect);
        label->PaintText(sheet.get(), rect, 4, y + 8);
        TOwned<TKivFont> font(new TKivFont());
        font->SetBitmaps(fonts.Glyphs(lines[i].Glyphs));
        if (lines[i].FontHeight > 0) {
            font->AutoFontHeight = false;
            font->FontTop = lines[i].FontTop;
            font->FontHeight = lines[i].FontHeight;
        }
        font->DrawText(sheet.get(), text, LabelWidth, y + 2, 0);
    }
    sheet->SaveToFile(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiv_assetdemo <out folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    try {
        InitializeApplicationGlobal({});
        TOwned<TGraphicsManager> manager(TGraphicsManager::Create(nullptr));
        WriteIconSheet(*manager->GetIcons(), out + "/PcIconSheet.bmp");
        WriteGlyphSample(*manager->FontModule(), out + "/GlyphSample.bmp");
        SetTVMode(true);
        manager->SetMode(1);
        WriteIconSheet(*manager->GetIcons(), out + "/TvIconSheet.bmp");
    } catch (const Exception& e) {
        std::fprintf(stderr, "kiv_assetdemo: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
