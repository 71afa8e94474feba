// TMusicListView: the fades of the whole list and the mouse-cursor glide.
// Both block the caller and run on Platform::Clock().

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "Browser/ListView/MusicListView.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Windowing.h"

void TMusicListView::FadeIn(int32_t arg) {
    Fade(arg, EFade::In);
}

void TMusicListView::FadeOut(int32_t arg) {
    Fade(arg, EFade::Out);
}

void TMusicListView::Fade(int32_t arg, EFade direction) {
    UpdateBuffer();
    int32_t offsetX = 0, offsetY = 0;
    GetRootOffset(offsetX, offsetY);
    TKivBitmapHost* host = GetControl();
    // The frame is composed apart from the tree, so the fade paints straight
    // to the window and leaves the widgets untouched; the owner frees it also
    // when a step raises.
    struct TFree {
        void operator()(TObject* object) const { TObject::Free(object); }
    };
    std::unique_ptr<TKivBitmap, TFree> frame(new TKivBitmap());
    frame->SetTransparent(true);
    frame->ChangeImageSize(ImageWidth(), ImageHeight(), PixelFormat());
    Platform::TClock& clock = Platform::Clock();
    const uint64_t t0 = clock.Ticks();
    int32_t alpha = 0;
    do {
        const int64_t elapsed = static_cast<int64_t>(clock.Ticks() - t0);
        alpha = static_cast<int32_t>(std::min<int64_t>(elapsed * 255 / FadeDurationMs, 255));
        if (frame->ImageWidth() > 0 && frame->ImageHeight() > 0 && frame->PixelFormat() == PixelFormat()) {
            CopyShown(frame->GetWritableImageData(), 0, 0, ImageWidth(), ImageHeight(), 0, 0);
            // The fill's transparency byte is the weight of what lies below.
            const uint32_t keep = static_cast<uint32_t>(direction == EFade::In ? alpha : 255 - alpha);
            frame->FillRect(frame->GetImageRect(), (Color() & 0xFFFFFF) | (keep << 24));
            if (host)
                host->PaintToCanvas(frame.get(), Bounds(offsetX, offsetY, ImageWidth(), ImageHeight()),
                                    frame->GetImageRect());
        }
        const TFadeStepEvent& step = direction == EFade::In ? OnFadeInStep : OnFadeOutStep;
        if (step)
            step(this, alpha, arg);
        if (alpha < 255)
            clock.Sleep(FrameMs);
    } while (alpha < 255);
}

int64_t TMusicListView::EaseBy(int32_t distance, int32_t durationMs, EEaseEnd end,
                               const std::function<void(int32_t)>& apply) {
    Platform::TClock& clock = Platform::Clock();
    const TEasing easing = Easing ? Easing : &KivAccelerate;
    const uint64_t t0 = clock.Ticks();
    int64_t elapsed = 0;
    m_LastAnimationDurationMs = durationMs;
    for (;;) {
        elapsed = static_cast<int64_t>(clock.Ticks() - t0);
        // Once the time is up the loop ends at the distance, so an easing
        // that never reaches it cannot hold the caller forever.
        const bool timeUp = elapsed >= durationMs;
        const int32_t offset = timeUp ? distance : easing(elapsed, durationMs, distance);
        apply(offset);
        Repaint();
        if (timeUp || (end == EEaseEnd::AtDistance && offset == distance))
            break;
        clock.Sleep(static_cast<uint32_t>(std::clamp<int64_t>(durationMs - elapsed, 1, FrameMs)));
    }
    m_LastAnimationMs = elapsed;
    return elapsed;
}

int32_t TMusicListView::MoveDurationMs(int32_t distance, int32_t k) {
    return static_cast<int32_t>(std::lround((1.0 - std::exp(-0.0002 * std::abs(distance))) * k)) + 300;
}

void TMusicListView::GlideCursorTo(TPoint point, EGlideAxis axis, EScrollMotion motion) {
    namespace W = Platform::Windowing;
    W::TBackend& backend = W::Backend();
    const W::POINT from = backend.GetCursorPos();
    W::POINT to{point.X, point.Y};
    if (axis == EGlideAxis::Horizontal)
        to.y = from.y;
    else if (axis == EGlideAxis::Vertical)
        to.x = from.x;
    if (motion == EScrollMotion::Jump) {
        backend.SetCursorPos(to);
        return;
    }
    const int32_t dx = to.x - from.x, dy = to.y - from.y;
    if (dx == 0 && dy == 0)
        return;
    // The axis with the larger distance drives; the other follows the line.
    const bool verticalDrives = std::abs(dy) >= std::abs(dx);
    const int32_t distance = verticalDrives ? dy : dx;
    const float slope = verticalDrives ? float(dx) / float(dy) : float(dy) / float(dx);
    const float intercept =
        verticalDrives ? float(from.x) - slope * float(from.y) : float(from.y) - slope * float(from.x);
    const TEasing easing = Easing ? Easing : &KivAccelerate;
    Platform::TClock& clock = Platform::Clock();
    const uint64_t t0 = clock.Ticks();
    W::POINT expected = from;
    for (;;) {
        const int64_t elapsed = static_cast<int64_t>(clock.Ticks() - t0);
        int32_t offset = easing(elapsed, GlideDurationMs, distance);
        if (elapsed >= GlideDurationMs)
            offset = distance;
        const W::POINT now = backend.GetCursorPos();
        if (now.x != expected.x || now.y != expected.y)
            return;  // the user took the mouse
        W::POINT next;
        if (verticalDrives) {
            next.y = from.y + offset;
            next.x = static_cast<int32_t>(std::lround(slope * float(next.y) + intercept));
        } else {
            next.x = from.x + offset;
            next.y = static_cast<int32_t>(std::lround(slope * float(next.x) + intercept));
        }
        if (!backend.SetCursorPos(next))
            return;
        if (offset == distance)
            return;
        clock.Sleep(GlideStepMs);
        expected = backend.GetCursorPos();
        // A move during the pause is the user's: stop without overriding it.
        if (expected.x != next.x || expected.y != next.y)
            return;
    }
}
