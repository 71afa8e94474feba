// kiv_transitiondemo: writes what the prism transition and the menu overlay
// look like, for a person to look at:
//   TransitionStrip.bmp  frames of the turn at positions 0, 125, ... 1000 of
//                        1000: two faces turning forward, two turning
//                        backward, three turning forward (one row each);
//   MenuOverlay.bmp      the menu overlay at opacity 200 over an 800 x 600
//                        view, its rows showing the caption table.
//
//   kiv_transitiondemo <out folder>
//
// Runs without a display; the texts come from the table beside the program
// (or $KIV_ASSETS).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivFont.h"
#include "Graphics/KivGraphics.h"
#include "Graphics/MenuOverlay.h"
#include "Graphics/MusicRotate.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Classes/Stream.h"

namespace {

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

// The node's image as a BMP file, written through the suite's safe write.
void SaveImage(TKivBitmap& node, const std::string& path) {
    TBitmapEx bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(node.ImageWidth(), node.ImageHeight());
    Platform::Gdi::BitBlt(bitmap.GetCanvas().GetHandle(), 0, 0, node.ImageWidth(), node.ImageHeight(),
                          node.GetDC(), 0, 0, Platform::Gdi::SRCCOPY);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    int error = 0;
    if (!Platform::SafeWriteFile(path, stream.Memory(), size_t(stream.GetSize()), &error))
        throw Exception("cannot write " + path + ": " + Platform::FileErrorText(error));
}

TOwned<TKivFont> TitleFont(uint32_t background) {
    TOwned<TKivFont> font(new TKivFont());
    font->GdiFont().SetName("DejaVu Sans");
    font->GdiFont().SetHeight(-22);
    font->GdiFont().SetColor(0xFFFFFF);
    font->GdiColor = background;
    return font;
}

// A face: a solid view with stripes (so the scaling shows) and its name.
TKivBitmap* MakeFace(TKivObjects& objects, const std::string& name, uint32_t color) {
    constexpr int32_t Width = 240, Height = 135;
    auto* face = new TKivBitmap(&objects);
    face->SetImageSize(Width, Height);
    face->FillRect(TRect{0, 0, Width, Height}, color);
    for (int32_t x = 10; x < Width; x += 40) face->FillRect(TRect{x, 0, x + 6, Height}, color ^ 0x00303030);
    face->FillRect(TRect{0, 0, Width, 4}, 0x00E0E0E0);
    TOwned<TKivFont> font = TitleFont(color);
    TKivTextRect rect;
    font->LayoutText(name, 2, 0, "", Width, Height, rect);
    font->PaintText(face, rect, (Width - rect.Width) / 2, (Height - rect.Height) / 2);
    face->SetStorage(1);
    return face;
}

void WriteTransitionStrip(const std::string& path) {
    constexpr int32_t Frames = 9, Gap = 4;
    constexpr uint32_t Background = 0x00181818, Fill = 0x00000000;
    TKivObjects objects(nullptr);
    std::vector<TKivBitmap*> faces{MakeFace(objects, "Albums", 0x00804020),
                                   MakeFace(objects, "Artists", 0x00206030),
                                   MakeFace(objects, "Genres", 0x00203080)};
    struct TRow {
        TKivRotateDirection Direction;
        int Faces;
    };
    const TRow rows[] = {{TKivRotateDirection::Forward, 2},
                         {TKivRotateDirection::Backward, 2},
                         {TKivRotateDirection::Forward, 3}};
    TKivRotateBitmap probe;
    probe.AddBitmap(faces[0]);
    probe.AddBitmap(faces[1]);
    const int32_t frameWidth = probe.Width(), frameHeight = probe.Height();
    TOwned<TKivBitmap> strip(new TKivBitmap());
    strip->SetImageSize(Frames * (frameWidth + Gap) + Gap, 3 * (frameHeight + Gap) + Gap);
    strip->FillRect(strip->GetImageRect(), Background);
    TOwned<TKivBitmap> frame(new TKivBitmap());
    frame->SetImageSize(frameWidth, frameHeight);
    for (int32_t r = 0; r < 3; ++r) {
        TKivRotateBitmap rotate;
        for (int i = 0; i < rows[r].Faces; ++i) rotate.AddBitmap(faces[size_t(i)]);
        rotate.SetDirection(rows[r].Direction);
        for (int32_t f = 0; f < Frames; ++f) {
            rotate.PaintTo(frame.get(), f * 1000 / (Frames - 1), 1000, Fill);
            const TKivBitmapData& dst = strip->GetWritableImageData();
            strip->Routines()->Copy(&dst, &frame->GetImageData(), Gap + f * (frameWidth + Gap),
                                    Gap + r * (frameHeight + Gap), frameWidth, frameHeight, 0, 0);
        }
    }
    SaveImage(*strip, path);
}

void WriteMenuOverlay(const std::string& path) {
    TOwned<TKivBitmap> view(new TKivBitmap());
    view->SetBounds(0, 0, 800, 600);
    view->SetColor(0x00603010);
    std::vector<TOwned<TKivBitmap>> blocks;
    for (int i = 0; i < 6; ++i) {
        TOwned<TKivBitmap> block(new TKivBitmap());
        block->SetBounds(40 + i * 125, 60 + (i % 2) * 220, 110, 180);
        block->SetColor(0x002080C0 + uint32_t(i) * 0x00180C00);
        block->SetParent(view.get());
        blocks.push_back(std::move(block));
    }
    TOwned<TMenuOverlay> overlay(new TMenuOverlay());
    overlay->SetParent(view.get());
    overlay->SetBounds(0, 0, 800, 600);
    for (int kind = 0; kind < TMenuOverlay::ItemCount; ++kind)
        overlay->GetItem(kind)->SetCaption(overlay->GetItemCaption(kind, 0));
    overlay->SetOpacity(200);
    view->UpdateBuffer();
    SaveImage(*view, path);
    overlay->SetParent(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiv_transitiondemo <out folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    try {
        WriteTransitionStrip(out + "/TransitionStrip.bmp");
        WriteMenuOverlay(out + "/MenuOverlay.bmp");
    } catch (const Exception& e) {
        std::fprintf(stderr, "kiv_transitiondemo: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
