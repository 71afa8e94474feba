#pragma once
// Unit KivDibGroup: stacks of panel objects and the prism that turns one
// stack into another. Groups and rotators only reference their items; the
// panel builds throw-away ones for each page turn and frees them, never
// their items.
//
// Thread: main thread.

#include <array>
#include <cstdint>
#include <vector>

#include "Player/Panel/KivDib.h"

// An item whose look follows whether the pointer is anywhere in its group
// (the navigation pad's keys).
class IKivGroupHot {
public:
    virtual ~IKivGroupHot() = default;
    // True when the look changed.
    virtual bool SetGroupHot(bool value) = 0;
};

// Items on top of each other, drawn into one image.
class TKivDibVGroup : public TKivDib {
public:
    TKivDibList& Items() { return m_Items; }
    int32_t GetDim() const { return m_Dim; }
    // Stores the value and rebuilds.
    void SetDim(int32_t value);
    bool GetPointerInside() const { return m_PointerInside; }

    // Sizes the image to the items and draws them (each with the group's Dim
    // as its Transparency, over black when Dim is set).
    virtual void Rebuild();

    // Every item gets the event, translated along the stacking axis.
    bool MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    bool MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

protected:
    enum class TStacking { Vertical, Horizontal };
    explicit TKivDibVGroup(TStacking stacking) : m_Stacking(stacking) {}

public:
    TKivDibVGroup() : TKivDibVGroup(TStacking::Vertical) {}

private:
    enum class TMouseEventKind { Move, Down, Up };
    bool Route(TMouseEventKind kind, TMouseButton button, TShiftState shift, int32_t x, int32_t y);

    TStacking m_Stacking;
    TKivDibList m_Items;
    int32_t m_Dim = 0;
    bool m_PointerInside = false;
};

// Items side by side.
class TKivDibHGroup : public TKivDibVGroup {
public:
    TKivDibHGroup() : TKivDibVGroup(TStacking::Horizontal) {}
};

// A three-sided prism turning from face 0 to face 1 (a turn of 120 degrees
// with two faces). The rotator is sized and drawn at view resolution; faces
// are narrowed from their full images.
class TKivDibRotate : public TKivDib {
public:
    static constexpr int32_t MaxFrames = 1024;

    struct TFrame {
        bool TwoFaces = false;
        int32_t LeftA = 0, RightA = 0, FaceA = 0;
        int32_t LeftB = 0, RightB = 0, FaceB = 0;
    };

    TKivDibList& Faces() { return m_Faces; }
    int32_t GetSteps() const { return m_Steps; }
    void SetSteps(int32_t value) { m_Steps = value; }
    int32_t GetDirection() const { return m_Direction; }
    void SetDirection(int32_t value) { m_Direction = value; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetFrameIndex() const { return m_FrameIndex; }
    const TFrame& GetFrame(int32_t index) const { return m_Frames.at(static_cast<size_t>(index)); }

    // The rotator itself is its view.
    TKivDib* GetView() override { return this; }

    // Builds the frame table after Faces, Steps and Direction are set. Raises
    // for Steps outside 1 .. MaxFrames - 1 and for fewer than two faces.
    void Prepare();
    // Draws frame FrameIndex; left and right are the outermost columns drawn.
    // False (nothing drawn) when finished.
    virtual bool NextFrame(int32_t& left, int32_t& right);
    // NextFrame followed by a Draw of the whole rotator at (0, top) of
    // target, to the same bytes. The first frame goes that way; a later one
    // to the same place of the same 24-bit image narrows its faces straight
    // into target, whose rows there hold what the frames before left: the
    // faces' columns are all that change, and the rotator's image is not
    // copied a frame. Nothing else may write there between the frames (a
    // turn draws nothing else there). The rotator's own image catches up with
    // such frames before it draws a frame or is drawn; a frame NextFrame
    // draws sends the next one here whole again.
    bool DrawFrame(TKivDibBitmap& target, int32_t top, int32_t& left, int32_t& right);
    bool Finished() const { return m_FrameIndex >= m_FrameCount; }
    void Advance() { ++m_FrameIndex; }

    void Draw(TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height, int32_t srcX,
              int32_t srcY) override;
    void DrawOnCanvas(Platform::Gdi::TCanvas& canvas, int32_t destX, int32_t destY, int32_t width,
                      int32_t height, int32_t srcX, int32_t srcY) override;

private:
    // The faces of frame index, each narrowed by draw(face, x, width).
    template <class TDraw>
    void FrameFaces(int32_t index, int32_t& left, int32_t& right, TDraw draw) const;
    // Frame index into the rotator's own image.
    void FrameIntoImage(int32_t index, int32_t& left, int32_t& right);
    // Frames drawn straight into a target go into the image too.
    void CatchUp();

    // Where DrawFrame put the rotator last, and the image it was then.
    struct TPlace {
        TKivDibBitmap* Target = nullptr;
        int32_t Top = 0, Width = 0, Height = 0;
        Platform::Gdi::HBITMAP Handle = nullptr;
        bool operator==(const TPlace&) const = default;
    };
    TPlace m_Placed;
    // Frames drawn there but not into the image, in order.
    std::vector<int32_t> m_Lagging;
    TKivDibList m_Faces;
    int32_t m_Steps = 50;
    int32_t m_Direction = 1;
    int32_t m_FrameCount = 0;
    int32_t m_FrameIndex = 0;
    std::array<TFrame, MaxFrames> m_Frames{};
};
