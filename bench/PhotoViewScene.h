#pragma once
// The photo view as the root of a 1920 x 1080 headless window, for the photo
// view's benchmarks, with a window that counts what it puts on its surface:
// the window's paints (of the changed areas or whole) and the nodes' own
// partial repaints, in pixels and in paint operations.

#include <cstdint>

#include "Graphics/KivImage.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/Headless.h"

namespace KivBenchPhotoView {

constexpr int32_t ScreenWidth = 1920, ScreenHeight = 1080;

class TCountingImage : public TKivImage {
public:
    void PaintToCanvas(TKivBitmap* source, const TRect& destRect, const TRect& srcRect) override {
        Pixels += int64_t(destRect.Width()) * destRect.Height();
        ++Paints;
        TKivImage::PaintToCanvas(source, destRect, srcRect);
    }
    // A window paint draws the changed areas (the whole window at times).
    void Painted(TObject*) {
        Pixels += LastPaintPixels();
        ++Paints;
    }
    int64_t Pixels = 0;
    int64_t Paints = 0;
};

struct TViewScene {
    Platform::Windowing::THeadlessBackend Backend;
    TCountingImage* Image = nullptr;
    TPhotoView* View = nullptr;

    TViewScene() {
        Platform::Windowing::SetBackend(&Backend);
        Image = new TCountingImage();
        Image->SetBounds(0, 0, ScreenWidth, ScreenHeight);
        Image->OnPaint = TNotifyEvent::Bind(Image, &TCountingImage::Painted);
        View = new TPhotoView();
        View->SetBounds(0, 0, ScreenWidth, ScreenHeight);
        Image->SetBitmap(View);
        Image->SetVisible(true);
        Pump();
    }
    ~TViewScene() {
        Image->SetBitmap(nullptr);
        TObject::Free(View);
        TObject::Free(Image);
        Platform::Windowing::SetBackend(nullptr);
    }
    TViewScene(const TViewScene&) = delete;
    TViewScene& operator=(const TViewScene&) = delete;

    static void Pump() {
        Platform::Windowing::PumpMessages();
        Platform::ProcessMessages();
    }
    // One wait for the loop, then what came.
    static void Wait() {
        Platform::WaitMessage(5);
        Pump();
    }
};

}  // namespace KivBenchPhotoView
