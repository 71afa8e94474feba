#pragma once
// Unit MusicListViewDrag: TMusicListViewDrag, the ghost the host window moves
// with the pointer while marked list rows are dragged. It draws one
// translucent box at the place of every marked row, shifted with the
// pointer; shows only over lists; scrolls a list while the pointer is held
// just above or below it; turns into a platform file drag when the pointer
// leaves the window; and ends the drag for its list. A row creates it
// (TMusicListViewItem::DoMouseMove) and the window's drag machinery drives
// it; it frees itself when the drag ends.
//
// While it is dragged, the layer it is shown on (the list's parent's parent)
// is the one buffered node of its subtree; the end restores the buffers the
// layer's grandchildren had. A move recomposes nothing when it can be made
// in place: the ghost keeps what the layer showed under it when the layer
// was last composed, and a move puts that back under the old boxes, blends
// the boxes at the new place and shows the changed area (see MoveInPlace).
//
// Thread: main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "Graphics/KivBitmap.h"

class TMusicListView;
class TMusicImage;

class TMusicListViewDrag : public TKivBitmap {
public:
    static constexpr uint32_t BoxKey = 0xFFFFFF;
    static constexpr uint8_t BoxLevel = 96;
    // Auto-scroll: pixels per millisecond divisor (200 px/s), the band above
    // and below a list where it runs, and the pause per turn.
    static constexpr double ScrollMsPerPixel = 5.0;
    static constexpr int32_t ScrollBand = 20;
    static constexpr uint32_t ScrollPauseMs = 5;

    explicit TMusicListViewDrag(TKivObjects* objects = nullptr);
    ~TMusicListViewDrag() override;
    void BeforeDestruction() override;

    void SetListView(TMusicListView* list);
    TMusicListView* SourceList() const { return m_SourceList; }
    TKivBitmap* Layer() const { return m_Layer; }
    TKivBitmap* BoxImage() const { return m_BoxImage; }
    const std::vector<TPoint>& ItemOffsets() const { return m_ItemOffsets; }
    // The host control of the source list when it is a TMusicImage.
    TMusicImage* GetHostImage() const;
    // Gives the existing files of the marked rows to the host's platform
    // drag, once per ghost.
    void HandOverFilesToOle();
    bool FilesHandedOver() const { return m_FilesHandedOver; }
    // Scrolls list while the left button is held and the pointer stays in
    // the band just above or below it within its column; blocks meanwhile.
    void AutoScrollList(TMusicListView* list, int32_t screenX, int32_t screenY);

    bool UnmarkOnEnd = false;

    void DoBoundsChanged(bool moved, bool resized) override;
    void ApplyBitmaps(TKivBitmaps* value) override;
    void UpdateBuffer() override;
    void DoDragEnter(TKivBitmap* other, TKivBitmap* previous) override;
    void DoDragLeave(TKivBitmap* other, TKivBitmap* next) override;
    void DoDragOver(TKivBitmap* other, TShiftState shift, int32_t x, int32_t y, int32_t grabX,
                    int32_t grabY) override;
    void DoDragDrop(TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                    int32_t grabX, int32_t grabY) override;
    void DoStartDrag() override;
    void DoEndDrag() override;
    void BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override;
    // Never catches the pointer.
    bool ContainsPoint(int32_t x, int32_t y) const override;

    // Over a list: in the layer and visible.
    bool Shown() const;
    // Where the boxes are drawn from, in the layer: the pointer minus the
    // grab. The ghost's own position until a move is made in place.
    TPoint Origin() const { return TPoint{Left() + m_Displacement.X, Top() + m_Displacement.Y}; }

private:
    void Show(bool value);
    void RepaintLists();
    void ComposeBox();
    void MoveTo(TKivBitmap* node, int32_t x, int32_t y, int32_t grabX, int32_t grabY);
    bool CanMoveInPlace() const;
    void MoveInPlace(const TPoint& origin);
    void CaptureBackdrop(const TRect& clipRect);
    void FindBoxRuns();
    struct TSavedBuffer {
        TKivBitmap* Node;
        bool Buffered;
        uint8_t SizeMode;
    };

    TKivBitmap* m_Layer = nullptr;           // not owned
    TMusicListView* m_SourceList = nullptr;  // not owned
    TKivBitmap* m_BoxImage;                  // owned
    TKivBitmap* m_LeftCap;                   // owned, shares a skin image
    TKivBitmap* m_Body;                      // owned
    TKivBitmap* m_RightCap;                  // owned
    // The layer's pixels under the ghost as the layer last composed them;
    // valid once a composition covered the whole layer.
    TKivBitmap* m_Backdrop;  // owned
    bool m_BackdropValid = false;
    // Origin() minus the ghost's position.
    TPoint m_Displacement;
    bool m_BoxDirty = false;
    bool m_FilesHandedOver = false;
    bool m_Ending = false;
    bool m_LayerWasBuffered = false;
    uint8_t m_LayerSizeMode = 0;
    std::vector<TPoint> m_ItemOffsets;
    // The runs of pixels other than BoxKey in each row of the box image:
    // m_BoxRuns[m_BoxRunStart[y] .. m_BoxRunStart[y + 1]) as (first, end)
    // columns, found once per composed box so that a move blends the runs
    // without looking for the key again.
    std::vector<std::pair<int32_t, int32_t>> m_BoxRuns;
    std::vector<size_t> m_BoxRunStart;
    // A move's clipped box rectangles, kept to spare an allocation per move.
    struct TBoxArea {
        TRect Dest;
        TPoint Source;
    };
    std::vector<TBoxArea> m_OldAreas;
    std::vector<TBoxArea> m_NewAreas;
    std::vector<TSavedBuffer> m_Saved;
};
