#include "Photo/PhotoGUI/CrossFadeKivBitmap.h"

#include <algorithm>

#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// The weight runs 5..255; at 255 the new picture itself is due, which the
// final RenderImage draws instead of a frame.
constexpr int FadeAlphaRange = 250;
constexpr int FadeAlphaStart = 5;
constexpr uint8_t FadeAlphaEnd = 255;

}  // namespace

uint8_t CrossFadeAlpha(int64_t elapsed, int32_t duration) {
    return uint8_t(KivAccelerate(elapsed, duration, FadeAlphaRange) + FadeAlphaStart);
}

void CrossFadeBlendRow(uint8_t* __restrict frame, const uint8_t* __restrict old,
                       const uint8_t* __restrict next, size_t count, uint8_t alpha) {
    // d + floor((s - d) x W / 256) is (d x (256 - W) + s x W) / 256 rounded
    // down, and that sum never passes 255 x 256: 16-bit lanes hold it, so the
    // compiler vectorises the loop wide.
    const uint16_t weight = uint16_t(alpha + 1);
    const uint16_t rest = uint16_t(256 - weight);
    for (size_t i = 0; i < count; ++i) frame[i] = uint8_t(uint16_t(old[i] * rest + next[i] * weight) >> 8);
}

bool CrossFadeBlend(TKivGdiBitmap& frame, TKivGdiBitmap& old, TKivGdiBitmap& next, uint8_t alpha) {
    const int32_t width = frame.GetWidth(), height = frame.GetHeight();
    for (TKivGdiBitmap* bitmap : {&frame, &old, &next})
        if (bitmap->GetPixelFormat() != pf24bit || bitmap->GetWidth() != width ||
            bitmap->GetHeight() != height)
            return false;
    uint8_t* to = frame.GetBits();
    const uint8_t* from = old.GetBits();
    const uint8_t* towards = next.GetBits();
    if (!to || !from || !towards)
        return false;
    // Same size and format, same row layout; the padding of a row is left alone.
    const size_t stride = size_t(frame.GetStride()), bytes = size_t(width) * 3;
    for (int32_t y = 0; y < height; ++y) {
        const size_t at = size_t(y) * stride;
        CrossFadeBlendRow(to + at, from + at, towards + at, bytes, alpha);
    }
    return true;
}

bool DrawCrossFadeFrame(Platform::Windowing::TWindow& window, const TPoint& origin, TKivGdiBitmap& frame,
                        TKivGdiBitmap& old, TKivGdiBitmap& next, uint8_t alpha) {
    if (!CrossFadeBlend(frame, old, next, alpha))
        return false;
    if (!window.GetDC())
        return true;
    const int32_t left = std::max(origin.X, 0), top = std::max(origin.Y, 0);
    const int32_t right = std::min(origin.X + frame.GetWidth(), window.ClientWidth());
    const int32_t bottom = std::min(origin.Y + frame.GetHeight(), window.ClientHeight());
    if (right <= left || bottom <= top)
        return true;
    // Straight onto the window's surface: the toolkit's composition would
    // compose the whole tree for every frame.
    Platform::Gdi::BitBlt(window.GetDC(), left, top, right - left, bottom - top, frame.GetDC(),
                          left - origin.X, top - origin.Y, Platform::Gdi::SRCCOPY);
    window.PresentNow(Platform::Gdi::RECT{left, top, right, bottom});
    return true;
}

TCrossFadeKivBitmap::TCrossFadeKivBitmap(TKivObjects* objects, TPhotoPlayerFactory factory)
    : TKivPhotoBitmap(objects, std::move(factory)) {
    m_FadeTimer.OnTimer = [this] { FadeTick(); };
}

TCrossFadeKivBitmap::~TCrossFadeKivBitmap() {
    // The window must not keep a frame of a picture that is gone.
    FinishFade(TFadeEnd::Silent);
}

TKivGdiBitmapRef TCrossFadeKivBitmap::MakeFadeBitmap() const {
    TKivGdiBitmapRef bitmap = TKivGdiBitmapRef::Make();
    bitmap->SetSize(Width(), Height(), false, pf24bit);
    return bitmap;
}

void TCrossFadeKivBitmap::LoadFile(const std::string& fileName) {
    EndFade();
    m_Snapshot.reset();
    if (m_CrossFade && Width() > 0 && Height() > 0) {
        m_Snapshot = MakeFadeBitmap();
        Platform::Gdi::BitBlt(m_Snapshot->GetDC(), 0, 0, Width(), Height(), GetDC(), 0, 0,
                              Platform::Gdi::SRCCOPY);
    }
    // Set before the load: a photo decoded ahead is shown from inside it and
    // fades as a photo decoded now does.
    m_FadePending = m_CrossFade;
    TKivPhotoBitmap::LoadFile(fileName);
}

void TCrossFadeKivBitmap::UnloadFile() {
    EndFade();
    m_Snapshot.reset();
    m_FadePending = false;
    TKivPhotoBitmap::UnloadFile();
}

void TCrossFadeKivBitmap::PhotoReady() {
    EndFade();
    bool fading = false;
    if (m_CrossFade && m_FadePending && m_Snapshot) {
        TKivGdiBitmapRef next = MakeFadeBitmap();
        Player().Render(
            next->GetDC(), 0, 0, Width(), Height(),
            HighQuality() ? Platform::Imaging::PhotoQualityBilinear : Platform::Imaging::PhotoQualityNearest,
            0, 0, 1);
        fading = CrossFade(m_Snapshot, next);
    }
    m_Snapshot.reset();
    m_FadePending = false;
    if (fading) {
        m_ReadyAfterFade = true;
        return;
    }
    // Renders the final picture, then the loaded events.
    TKivPhotoBitmap::PhotoReady();
}

bool TCrossFadeKivBitmap::CrossFade(const TKivGdiBitmapRef& old, const TKivGdiBitmapRef& next) {
    EndFade();
    const auto* image = dynamic_cast<const TKivImage*>(GetControl());
    Platform::Windowing::TWindow* window = image ? image->Window() : nullptr;
    if (!window || !window->GetDC() || Width() <= 0 || Height() <= 0 || FadeDuration <= 0 || !old || !next)
        return false;
    for (const TKivGdiBitmapRef& bitmap : {old, next})
        if (bitmap->GetWidth() != Width() || bitmap->GetHeight() != Height() ||
            bitmap->GetPixelFormat() != pf24bit)
            return false;
    // The presentation layer of a photo view image is never accelerated
    // (software device), so the fade blends on its own, as it would without it.
    m_FadeOld = old;
    m_FadeNew = next;
    m_Frame = MakeFadeBitmap();
    m_FadeOrigin = PointToControl(TPoint{0, 0});
    m_FadeDuration = FadeDuration;
    m_FadeStart = Platform::Clock().Ticks();
    if (!DrawFadeFrame()) {
        FinishFade(TFadeEnd::Silent);
        return false;
    }
    m_FadeTimer.Start();
    if (!m_FadeTimer.Enabled()) {
        // No timer, no later frames: the final picture at once.
        FinishFade(TFadeEnd::Silent);
        return false;
    }
    return true;
}

bool TCrossFadeKivBitmap::DrawFadeFrame() {
    const uint64_t elapsed = Platform::Clock().Ticks() - m_FadeStart;
    if (elapsed >= uint64_t(m_FadeDuration))
        return false;
    const uint8_t alpha = CrossFadeAlpha(int64_t(elapsed), m_FadeDuration);
    if (alpha == FadeAlphaEnd)
        return false;
    const auto* image = dynamic_cast<const TKivImage*>(GetControl());
    Platform::Windowing::TWindow* window = image ? image->Window() : nullptr;
    if (!window || !DrawCrossFadeFrame(*window, m_FadeOrigin, *m_Frame, *m_FadeOld, *m_FadeNew, alpha))
        return false;
    ++m_FadeFrameCount;
    return true;
}

void TCrossFadeKivBitmap::FadeTick() {
    if (!DrawFadeFrame())
        FinishFade(TFadeEnd::Notify);
}

void TCrossFadeKivBitmap::EndFade() {
    if (Fading())
        FinishFade(TFadeEnd::Notify);
}

void TCrossFadeKivBitmap::FinishFade(TFadeEnd end) {
    const bool drawn = bool(m_Frame);
    m_FadeTimer.Stop();
    m_FadeOld.reset();
    m_FadeNew.reset();
    m_Frame.reset();
    const bool ready = m_ReadyAfterFade;
    m_ReadyAfterFade = false;
    if (ready && end == TFadeEnd::Notify)
        TKivPhotoBitmap::PhotoReady();  // the final picture, then the loaded events
    else if (drawn)
        RenderImage();  // the window must not keep a frame
}

void TCrossFadeKivBitmap::DoBoundsChanged(bool moved, bool resized) {
    // The frames are of the old size and place.
    if (moved || resized)
        EndFade();
    TKivPhotoBitmap::DoBoundsChanged(moved, resized);
}
