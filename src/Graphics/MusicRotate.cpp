#include "Graphics/MusicRotate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "Graphics/MusicDisplay.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Exception.h"

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180.0;

// To the nearest integer, halves to the even neighbour (the default rounding
// mode, which the suite never changes).
int32_t RoundEven(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

}  // namespace

double EaseInOut(double t) {
    if (t < 0.5)
        return 2.0 * t * t;
    return -2.0 * t * t + 4.0 * t - 1.0;
}

double WrapAngle(double value, double modulus) {
    if (!(modulus > 0.0) || !std::isfinite(modulus) || !std::isfinite(value))
        return value;
    double r = std::fmod(value, modulus);
    if (r < 0.0)
        r += modulus;
    // A tiny negative value plus the modulus rounds to the modulus itself.
    if (r >= modulus)
        r = 0.0;
    return r;
}

uint8_t FaceShade(double a, double b) {
    const double shade = std::nearbyint(160.0 * (a + b) * (a + b));
    return static_cast<uint8_t>(std::min(shade, 255.0));
}

TKivRotateBitmap::TKivRotateBitmap(TKivObjects* objects) : TKivObject(objects) {}

TKivRotateBitmap::~TKivRotateBitmap() {
    LeaveFaces();
}

void TKivRotateBitmap::BeforeDestruction() {
    LeaveFaces();
    TKivObject::BeforeDestruction();
}

void TKivRotateBitmap::LeaveFaces() {
    std::vector<TKivBitmap*> faces;
    faces.swap(m_Faces);
    for (TKivBitmap* face : faces) LeaveUnlessShared(face->GetObjects());
}

void TKivRotateBitmap::AddBitmap(TKivBitmap* bitmap) {
    if (!bitmap)
        return;
    if (TKivObjects* list = bitmap->GetObjects())
        list->Add(TNotifyEvent(), FaceDestroyedHandler());
    m_Faces.push_back(bitmap);
    UpdateGeometry();
}

void TKivRotateBitmap::RemoveBitmap(TKivBitmap* bitmap) {
    auto it = std::find(m_Faces.begin(), m_Faces.end(), bitmap);
    if (it == m_Faces.end())
        return;
    m_Faces.erase(it);
    LeaveUnlessShared(bitmap->GetObjects());
    UpdateGeometry();
}

// One handler serves every face of a list, so it stays as long as any face
// of that list is still in the transition.
void TKivRotateBitmap::LeaveUnlessShared(TKivObjects* list) {
    if (!list)
        return;
    for (TKivBitmap* face : m_Faces)
        if (face->GetObjects() == list)
            return;
    list->Remove(TNotifyEvent(), FaceDestroyedHandler());
}

// Every member leaving the list comes here; only faces matter. A face added
// more than once goes with all its occurrences, so no pointer to it is left.
void TKivRotateBitmap::FaceDestroyed(TObject* sender) {
    auto* face = dynamic_cast<TKivBitmap*>(sender);
    if (!face)
        return;
    const auto before = m_Faces.size();
    std::erase(m_Faces, face);
    if (m_Faces.size() == before)
        return;
    LeaveUnlessShared(face->GetObjects());
    try {
        UpdateGeometry();
    } catch (const Exception& e) {
        // An unknown direction was already reported when it was set; a face
        // going away must not fail because of it.
        DWriteLn(this, e.Message());
    }
}

void TKivRotateBitmap::SetDirection(TKivRotateDirection value) {
    if (value == m_Direction)
        return;
    m_Direction = value;
    UpdateGeometry();
}

void TKivRotateBitmap::UpdateGeometry() {
    if (m_Faces.size() < 2) {
        m_Width = m_Height = m_FaceLeft = 0;
        return;
    }
    TKivBitmap* first = m_Faces.front();
    m_FaceWidth = first->ImageWidth();
    m_Height = first->ImageHeight();
    m_Radius = static_cast<float>(m_FaceWidth / std::sin(60.0 * DegreesToRadians) / 2.0);
    m_RadiusPixels = RoundEven(m_Radius);
    m_Width = 2 * m_RadiusPixels;
    m_FaceLeft = (m_Width - m_FaceWidth) / 2;
    switch (m_Direction) {
        case TKivRotateDirection::Forward:
            m_FaceOrder = {0, 2, 1};
            break;
        case TKivRotateDirection::Backward:
            m_FaceOrder = {0, 1, 2};
            break;
        default:
            throw Exception("TKivRotateBitmap: Unknown Direction");
    }
}

double TKivRotateBitmap::Angle(int32_t position, int32_t duration) const {
    double t = 1.0;
    if (duration > 0)
        t = std::clamp(static_cast<double>(position) / duration, 0.0, 1.0);
    const double turn = static_cast<double>(std::max<int32_t>(FaceCount() - 1, 0)) * 120.0;
    switch (m_Direction) {
        case TKivRotateDirection::Forward:
            return WrapAngle(EaseInOut(t) * turn, 360.0);
        case TKivRotateDirection::Backward:
            return WrapAngle(EaseInOut(t) * -turn, 360.0);
    }
    return 0.0;
}

TKivRotateFace TKivRotateBitmap::SideFace(int32_t side, double a, double b) const {
    TKivRotateFace face;
    face.X1 = std::clamp(RoundEven(m_Radius * a) + m_RadiusPixels, 0, m_Width);
    face.X2 = std::clamp(RoundEven(m_Radius * b) + m_RadiusPixels, 0, m_Width);
    const int32_t index = m_FaceOrder[static_cast<size_t>(side)];
    face.Face = index < FaceCount() ? index : -1;
    face.Shade = FaceShade(a, b);
    return face;
}

TKivRotateLayout TKivRotateBitmap::LayoutAt(double angle) const {
    const double rad = angle * DegreesToRadians;
    // The horizontal positions of the prism's three edges relative to its axis.
    const double s0 = -std::sin(rad), s1 = std::sin(rad - 60.0 * DegreesToRadians),
                 s2 = std::sin(rad + 60.0 * DegreesToRadians);
    const TKivRotateFace side0 = SideFace(0, s1, s2), side1 = SideFace(1, s2, s0),
                         side2 = SideFace(2, s0, s1);
    TKivRotateLayout layout;
    if (angle <= 30) {
        layout.A = side0;
    } else if (angle <= 90) {
        layout = {true, side2, side0};
    } else if (angle <= 150) {
        layout.A = side2;
    } else if (angle <= 210) {
        layout = {true, side1, side2};
    } else if (angle <= 270) {
        layout.A = side1;
    } else if (angle <= 330) {
        layout = {true, side0, side1};
    } else {
        layout.A = side0;
    }
    // A side without a face shows nothing: the frame's fill takes its place.
    if (layout.TwoFaces && layout.B.Face < 0)
        layout.TwoFaces = false;
    if (layout.A.Face < 0) {
        if (layout.TwoFaces) {
            layout.A = layout.B;
            layout.TwoFaces = false;
        } else {
            layout.A = TKivRotateFace{};
        }
    }
    if (!layout.TwoFaces)
        layout.B = TKivRotateFace{};
    return layout;
}

TKivRotateLayout TKivRotateBitmap::LayoutFaces(int32_t position, int32_t duration) const {
    return LayoutAt(Angle(position, duration));
}

void TKivRotateBitmap::PaintTo(TKivBitmap* target, int32_t position, int32_t duration, uint32_t color) {
    if (!target || m_Faces.size() < 2 || target->ImageWidth() < m_Width || target->ImageHeight() < m_Height)
        return;
    const TKivBlitRoutines* routines = GetBlitRoutines(target->GetWritableImageData());
    if (!routines)
        return;
    const TKivRotateLayout layout = LayoutFaces(position, duration);
    int32_t left = layout.A.X1, right = layout.A.X2;
    if (layout.A.X1 < layout.A.X2)
        PaintFace(target, *routines, layout.A, color);
    if (layout.TwoFaces) {
        left = std::min(left, layout.B.X1);
        right = std::max(right, layout.B.X2);
        if (layout.B.X1 < layout.B.X2)
            PaintFace(target, *routines, layout.B, color);
    }
    const TKivBitmapData& data = target->GetWritableImageData();
    if (left > 0)
        routines->FillRect(&data, 0, 0, left, m_Height, color);
    if (m_Width > right)
        routines->FillRect(&data, right, 0, m_Width - right, m_Height, color);
}

void TKivRotateBitmap::PaintFace(TKivBitmap* target, const TKivBlitRoutines& routines,
                                 const TKivRotateFace& face, uint32_t color) {
    if (face.Face < 0)
        return;
    TKivBitmap* bitmap = m_Faces[static_cast<size_t>(face.Face)];
    bitmap->UpdateBuffer();
    // A face that dims only when copied out turns as it is shown, dimmed.
    struct TFree {
        void operator()(TKivBitmap* node) const { TObject::Free(node); }
    };
    std::unique_ptr<TKivBitmap, TFree> shown;
    auto* darkened = dynamic_cast<TKivDarkenBitmap*>(bitmap);
    if (darkened && darkened->DarkensOnCopy() && darkened->Darken() > 0 && bitmap->PixelFormat() == pf24bit) {
        shown.reset(new TKivBitmap());
        shown->ChangeImageSize(bitmap->ImageWidth(), bitmap->ImageHeight(), pf24bit);
        if (shown->ImageWidth() > 0 && shown->ImageHeight() > 0)
            darkened->CopyShown(shown->GetWritableImageData(), 0, 0, bitmap->ImageWidth(),
                                bitmap->ImageHeight(), 0, 0);
        bitmap = shown.get();
    }
    const TKivBitmapData& src = bitmap->GetImageData();
    const TKivBitmapData& dst = target->GetWritableImageData();
    if (src.Width <= 0 || src.Height <= 0 || !src.ScanLine0 || src.PixelFormat != dst.PixelFormat)
        return;
    routines.StretchNearestTint(&dst, &src, face.X1, 0, face.X2 - face.X1, m_Height, 0, 0, src.Width,
                                src.Height,
                                (color & 0x00FFFFFFu) | (static_cast<uint32_t>(face.Shade) << 24));
}
