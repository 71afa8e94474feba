#pragma once
// Unit MusicRotate: TKivRotateBitmap, the frames of the transition with which
// the browser changes the content of its list view. The old and the new view
// are faces of an upright triangular prism that turns about its vertical axis,
// seen from the front; each face is scaled horizontally to its projected width
// and tinted toward a colour as it turns away.
//
// The object only computes and paints frames: the caller owns the timing loop
// (it passes the elapsed time and the total duration of each frame), the face
// nodes and the target.
//
// The prism has three sides, so at most three faces ever show: a turn runs
// from side 0 through (faces - 1) thirds of a turn, and faces from the fourth
// on are never reached. Side 0 always holds face 0; sides 1 and 2 hold faces 2
// and 1 turning Forward, faces 1 and 2 turning Backward. A side whose face is
// not there (side 1 with two faces turning Forward) shows nothing.
//
// Ownership: the faces are not owned. A face created on an observer list
// (TKivObjects) leaves the transition by itself when it goes; a face created
// without one cannot be followed and must be removed before it is freed.
//
// Thread: main thread, like every node.

#include <array>
#include <cstdint>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "KivMediaCommunication/KivObjects.h"

// Which way the prism turns. Forward brings the next face in from the left
// (the angle grows from 0), Backward from the right (it falls from 360).
enum class TKivRotateDirection : uint8_t { Forward = 0, Backward = 1 };

// One face of a frame: its left and right edge in the frame (nothing shows
// unless X1 < X2), its index in the faces (-1 for none) and its tint weight.
struct TKivRotateFace {
    int32_t X1 = 0;
    int32_t X2 = 0;
    int32_t Face = -1;
    uint8_t Shade = 0;
    bool operator==(const TKivRotateFace&) const = default;
};

// The faces of one frame: face A always, face B when TwoFaces.
struct TKivRotateLayout {
    bool TwoFaces = false;
    TKivRotateFace A;
    TKivRotateFace B;
};

// 2T^2 below 0.5, else -2T^2 + 4T - 1 (0 at 0, 0.5 at 0.5, 1 at 1).
double EaseInOut(double t);
// Value brought into [0, Modulus). Modulus must be positive and finite;
// otherwise Value comes back unchanged.
double WrapAngle(double value, double modulus);
// 160 x (A + B)^2 to the nearest integer, at most 255: how far a face between
// the edge positions A and B (relative to the axis, -1 .. 1) is turned away.
uint8_t FaceShade(double a, double b);

class TKivRotateBitmap : public TKivObject {
public:
    // objects: the list the transition is created on (freed with it), or nullptr.
    explicit TKivRotateBitmap(TKivObjects* objects = nullptr);
    ~TKivRotateBitmap() override;
    // Leaves the destroy notifications of the faces still in the list.
    void BeforeDestruction() override;

    int32_t FaceCount() const { return static_cast<int32_t>(m_Faces.size()); }
    // The face at index (not bounds-checked beyond the vector's own check).
    TKivBitmap* Bitmaps(int32_t index) const { return m_Faces.at(static_cast<size_t>(index)); }
    // Appends bitmap (it may appear more than once) and follows its end.
    void AddBitmap(TKivBitmap* bitmap);
    // Removes the first occurrence of bitmap; an absent one is ignored.
    void RemoveBitmap(TKivBitmap* bitmap);

    TKivRotateDirection Direction() const { return m_Direction; }
    // When value differs, stores it and updates the geometry. With two or more
    // faces, a value other than Forward and Backward raises Exception
    // "TKivRotateBitmap: Unknown Direction" after it has been stored.
    void SetDirection(TKivRotateDirection value);

    // The geometry, updated after every change of faces or direction. With
    // fewer than two faces Width, Height and FaceLeft are 0 and the rest
    // keeps its last value.
    int32_t Width() const { return m_Width; }    // 2 x RadiusPixels
    int32_t Height() const { return m_Height; }  // the first face's image height
    // Where a face shown flat sits in the frame: (Width - FaceWidth) / 2.
    int32_t FaceLeft() const { return m_FaceLeft; }
    int32_t FaceWidth() const { return m_FaceWidth; }  // the first face's image width
    // The circumradius of the equilateral triangle of side FaceWidth.
    float Radius() const { return m_Radius; }
    int32_t RadiusPixels() const { return m_RadiusPixels; }  // Radius, nearest integer
    // The face index of each of the prism's three sides.
    int32_t FaceOrder(int32_t side) const { return m_FaceOrder.at(static_cast<size_t>(side)); }

    // The prism's angle in degrees [0, 360) at position of duration: the eased
    // share of the turn. Position is clamped into [0, duration], so a late
    // frame shows the final face and never turns the prism on; a duration of
    // 0 or less is a finished transition. An unknown direction gives 0.
    double Angle(int32_t position, int32_t duration) const;
    // The faces of the prism turned by angle degrees (halves of a pixel
    // rounded to even).
    TKivRotateLayout LayoutAt(double angle) const;
    // LayoutAt(Angle(position, duration)).
    TKivRotateLayout LayoutFaces(int32_t position, int32_t duration) const;

    // Draws the frame at position of duration into target's image at (0, 0):
    // the visible faces scaled to their projected width and tinted toward
    // color by their shade, the rest of the Width x Height frame filled with
    // color (its top byte is the fill's weight as in the pixel routines).
    // Draws nothing with fewer than two faces or when target's image is
    // smaller than Width x Height, or when target's pixel format has no pixel
    // routines. A face is drawn only when it has an image in target's pixel
    // format (the routines read the face in target's layout). Target is not
    // invalidated: the caller shows the frame.
    void PaintTo(TKivBitmap* target, int32_t position, int32_t duration, uint32_t color);

private:
    void UpdateGeometry();
    void LeaveFaces();
    void FaceDestroyed(TObject* sender);
    TNotifyEvent FaceDestroyedHandler() { return TNotifyEvent::Bind(this, &TKivRotateBitmap::FaceDestroyed); }
    // Leaves list's destroy notification unless another face still lives there.
    void LeaveUnlessShared(TKivObjects* list);
    TKivRotateFace SideFace(int32_t side, double a, double b) const;
    void PaintFace(TKivBitmap* target, const TKivBlitRoutines& routines, const TKivRotateFace& face,
                   uint32_t color);

    std::vector<TKivBitmap*> m_Faces;  // not owned
    TKivRotateDirection m_Direction = TKivRotateDirection::Forward;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_FaceLeft = 0;
    std::array<int32_t, 3> m_FaceOrder{0, 2, 1};
    int32_t m_FaceWidth = 0;
    float m_Radius = 0.0f;
    int32_t m_RadiusPixels = 0;
};
