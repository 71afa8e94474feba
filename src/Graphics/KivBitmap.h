#pragma once
// TKivBitmap: the widget node every screen is built from. A rectangular node
// with its own pixel image, a position inside its parent, an ordered list of
// children (index 0 painted first), layout rules, inherited look and 25
// events. A host window (TKivBitmapHost) holds one root; the tree is composed
// in software into the root's buffer and copied to the window.
//
// Ownership: a node does not own its children or its parent; whoever created
// a node frees it (TObject::Free), and freeing detaches it from the tree
// first. Fonts, font sets, colour sets and bitmap collections are referenced,
// never owned: the node follows their end (and the changes of the sets and
// collections) through their observer lists, so one freed while nodes use it
// leaves no pointer behind.
//
// Thread: main thread only. ChildrenLock and AlignLock guard against re-entry
// from event handlers and overrides on the same thread.
//
// The implementation is split by concern: KivBitmap.cpp (life cycle, tree,
// inherited look), KivBitmap_Layout.cpp (bounds, size modes, alignment),
// KivBitmap_Image.cpp (image storage and pixel access), KivBitmap_Paint.cpp
// (composition and repaint), KivBitmap_Events.cpp (input events, hit testing,
// coordinate maps), KivBitmap_Stream.cpp (the node stream).

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/KivBitmapBlt.h"
#include "Graphics/KivBitmapTypes.h"
#include "Graphics/KivGdiBitmap.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Gdi/Gdi.h"

class TKivBitmap;
class TKivBitmaps;
class TKivFont;
class TKivFonts;
class TKivColors;

// Events (Sender first; positions in the receiving node's coordinates).
using TKivNotifyEvent = TMethod<void(TObject* sender)>;
using TKivBitmapNotifyEvent = TMethod<void(TObject* sender, uint8_t a, uint8_t b, int32_t c, int32_t d)>;
using TKivMouseEvent = TMethod<void(TObject* sender, TShiftState shift, int32_t x, int32_t y)>;
using TKivMouseButtonEvent =
    TMethod<void(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)>;
using TKivNodeEvent = TMethod<void(TObject* sender, TKivBitmap* node)>;
using TKivMouseWheelEvent =
    TMethod<void(TObject* sender, TShiftState shift, int32_t wheelDelta, int32_t x, int32_t y)>;
using TKivDragEvent = TMethod<void(TObject* sender, TKivBitmap* other, TKivBitmap* hovered)>;
using TKivDragOverEvent = TMethod<void(TObject* sender, TKivBitmap* other, TShiftState shift, int32_t x,
                                       int32_t y, int32_t grabX, int32_t grabY)>;
using TKivDragDropEvent =
    TMethod<void(TObject* sender, TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x,
                 int32_t y, int32_t grabX, int32_t grabY)>;
using TKivKeyEvent = TMethod<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKivKeyPressEvent = TMethod<void(TObject* sender, char& key)>;

// Size modes.
enum : uint8_t { smIndependent = 0, smBoundsFollowImage = 1, smImageFollowsBounds = 2 };

class TKivBitmap : public TKivPersistent {
public:
    // objects: the list the node is created on (freed with it), or nullptr.
    explicit TKivBitmap(TKivObjects* objects = nullptr);
    ~TKivBitmap() override;
    TKivBitmap(const TKivBitmap&) = delete;
    TKivBitmap& operator=(const TKivBitmap&) = delete;

    // Detaches children (the last first), the observed objects, the node
    // itself and its host role, then checks that nothing is left attached;
    // raises EKivFatal ("%s.Destroy: ...") and leaves the node alive otherwise.
    void BeforeDestruction() override;

    // ---- image storage and copies ----
    void Assign(TPersistent* source) override;
    virtual void AssignFromKivBitmap(TKivBitmap* source);
    virtual void AssignFromGdiBitmap(TKivGdiBitmap* source);
    virtual void AssignFromBitmap(TBitmap* source);
    // Into a class-library bitmap only.
    void AssignTo(TPersistent* dest) override;
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    // The bitmap clipboard of this process (no platform clipboard here): a
    // save leaves a copy of the image under a data handle of format
    // CF_BITMAP; a load of that handle takes the copy back. Only the latest
    // saved image is kept; an unknown format or a handle of an earlier save
    // raises EInvalidGraphic. palette is not used (always 0).
    virtual void LoadFromClipboardFormat(uint16_t format, uintptr_t data, uintptr_t palette);
    virtual void SaveToClipboardFormat(uint16_t& format, uintptr_t& data, uintptr_t& palette);
    virtual void MakeImageUnique(bool copy);
    virtual bool IsEmpty() const;
    virtual Platform::Gdi::HDC GetDC();
    virtual uint32_t GetPixel(int32_t x, int32_t y);
    virtual const TKivBitmapData& GetWritableImageData();
    virtual const TKivBitmapData& GetImageData();
    virtual void SetStorage(int mode);
    virtual void SetPixel(int32_t x, int32_t y, uint32_t color);
    virtual void ChangeImageSize(int32_t width, int32_t height, TPixelFormat pixelFormat);
    virtual void SetImageSize(int32_t width, int32_t height);
    virtual void ShareImage(TKivBitmap* source);
    virtual void FillRect(const TRect& rect, uint32_t color);
    virtual void FrameRect(const TRect& rect, int32_t sideWidth, int32_t bandHeight, uint32_t color);
    void SetImageWidth(int32_t value) { SetImageSize(value, ImageHeight()); }
    void SetImageHeight(int32_t value) { SetImageSize(ImageWidth(), value); }
    void SetPixelFormat(TPixelFormat value);
    void SetKeepPixelFormat(bool value);
    bool UsesMemoryStorage() const { return m_GdiStorage == nullptr; }
    // Which storage holds the pixels (for tests and diagnostics).
    const TKivMemoryBitmapRef& GetMemoryStorage() const { return m_MemoryStorage; }
    const TKivGdiBitmapRef& GetGdiStorage() const { return m_GdiStorage; }

    // ---- painting (target first, then DestRect, SrcRect, ClipRect) ----
    virtual void StretchDrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                               const TRect& clipRect);
    virtual void DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                        const TRect& clipRect);
    virtual void PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                 const TRect& clipRect);
    virtual void PaintBackgroundTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                   const TRect& clipRect);
    virtual void StretchDrawToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                 const TRect& clipRect);
    virtual void DrawToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                          const TRect& clipRect);
    virtual void PaintChildrenToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                   const TRect& clipRect);
    virtual void PaintBackgroundToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                     const TRect& clipRect);
    virtual void PaintImageTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                              const TRect& clipRect);
    virtual void PaintImageToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                const TRect& clipRect);
    // The node with its whole subtree.
    virtual void BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                        const TRect& clipRect);
    virtual void BitBltToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                            const TRect& clipRect);
    virtual void SetTransparent(bool value);
    virtual void Invalidate();
    virtual void InvalidateChildren();
    // The node's area changed in its parent (it moved, showed, hid ...).
    void InvalidateParent();
    virtual void UpdateBuffer();
    virtual void AsyncPaintToControl();
    virtual void PaintToControl();
    void Repaint() { PaintToControl(); }
    void Update() {
        if (m_Dirty)
            PaintToControl();
    }
    void SetBuffered(bool value);

    // ---- tree ----
    virtual void SetParent(TKivBitmap* value);
    virtual void SetControl(TKivBitmapHost* value);
    TKivBitmap* GetParent() const { return m_Parent; }
    TKivBitmapHost* GetControl() const { return m_Control; }
    int32_t ChildCount() const { return m_ChildCount; }
    // Raises EKivFatal "%s.Children[%d]: Index of out bounds".
    TKivBitmap* Children(int32_t index) const;
    int32_t ChildCapacity() const { return static_cast<int32_t>(m_Children.size()); }
    int32_t IndexOfChild(const TKivBitmap* child) const;
    void BringToFront();
    void SendToBack();
    void PlaceAbove(TKivBitmap* sibling);
    void PlaceBelow(TKivBitmap* sibling);
    bool IsChildrenLocked() const { return m_ChildrenLock > 0; }
    // The root of the tree this node belongs to.
    TKivBitmap* GetRoot();

    // ---- bounds and layout ----
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    virtual void SetPadding(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void SetAlign(uint8_t horz, uint8_t vert);
    virtual void SetAlignEx(uint8_t horz, uint8_t vert, float horzFactor, float vertFactor);
    virtual void SetImageAlign(uint8_t horz, uint8_t vert);
    virtual void AlignImage();
    virtual void ChildChanged(TKivBitmap* child);
    virtual void AlignChildren();
    virtual void DoBoundsChanged(bool moved, bool resized);
    virtual void ParentBoundsChanged(TKivBitmap* sender, bool moved, bool resized);
    void SetLeft(int32_t v) { SetBounds(v, m_Top, m_Width, m_Height); }
    void SetTop(int32_t v) { SetBounds(m_Left, v, m_Width, m_Height); }
    void SetWidth(int32_t v) { SetBounds(m_Left, m_Top, v, m_Height); }
    void SetHeight(int32_t v) { SetBounds(m_Left, m_Top, m_Width, v); }
    void SetSizeMode(uint8_t value);
    void SetVisible(bool value);
    void SetTrackParentBounds(bool value);
    void SetPaddingLeft(int32_t v) { SetPadding(v, m_PaddingTop, m_PaddingRight, m_PaddingBottom); }
    void SetPaddingTop(int32_t v) { SetPadding(m_PaddingLeft, v, m_PaddingRight, m_PaddingBottom); }
    void SetPaddingRight(int32_t v) { SetPadding(m_PaddingLeft, m_PaddingTop, v, m_PaddingBottom); }
    void SetPaddingBottom(int32_t v) { SetPadding(m_PaddingLeft, m_PaddingTop, m_PaddingRight, v); }
    void SetMarginLeft(int32_t v) { SetMargins(v, m_MarginTop, m_MarginRight, m_MarginBottom); }
    void SetMarginTop(int32_t v) { SetMargins(m_MarginLeft, v, m_MarginRight, m_MarginBottom); }
    void SetMarginRight(int32_t v) { SetMargins(m_MarginLeft, m_MarginTop, v, m_MarginBottom); }
    void SetMarginBottom(int32_t v) { SetMargins(m_MarginLeft, m_MarginTop, m_MarginRight, v); }
    void SetImageLeft(int32_t value);
    void SetImageTop(int32_t value);
    void DisableAlign() { ++m_AlignLock; }
    void EnableAlign();
    void ReleaseAlignLock() {
        if (m_AlignLock > 0)
            --m_AlignLock;
    }
    bool IsAlignDisabled() const { return m_AlignLock > 0; }
    TRect GetBoundsRect() const { return Bounds(m_Left, m_Top, m_Width, m_Height); }
    TRect GetClientRect() const { return TRect{0, 0, m_Width, m_Height}; }
    TRect GetImageRect() const { return TRect{0, 0, m_Image.Width, m_Image.Height}; }
    // Where the node shows in its host's client area, cut by its ancestors
    // as the paint cuts it; empty when it does not show or has no host.
    TRect ShownArea() const;

    // ---- inherited look ----
    void SetFont(TKivFont* value);
    void SetFonts(TKivFonts* value);
    void SetColors(TKivColors* value);
    void SetBitmaps(TKivBitmaps* value);
    void SetColor(uint32_t value);
    void SetCursor(int16_t value);
    void SetBitmapName(const std::string& value);
    void SetParentFont(bool value);
    void SetParentFonts(bool value);
    void SetParentColors(bool value);
    void SetParentBitmaps(bool value);
    void SetParentColor(bool value);
    void SetParentCursor(bool value);
    void SetParentPixelFormat(bool value);
    virtual void ApplyBitmapName(const std::string& value);
    virtual void ApplyFont(TKivFont* value);
    virtual void ApplyColor(uint32_t value);
    virtual void ApplyFonts(TKivFonts* value);
    virtual void ApplyColors(TKivColors* value);
    virtual void ApplyBitmaps(TKivBitmaps* value);
    virtual void ApplyCursor(int16_t value);
    // Handlers of the observed font, font set, colour set and bitmap
    // collection. DestroyObject drops the one that goes, for this node and
    // every node inheriting it (whether this node inherits stays as it is);
    // ChangeObject applies a changed font, set or collection again, so labels
    // and buttons show the change. Any other object raises EKivFatal
    // "%s.DestroyObject: Unknown object %s" ("%s.ChangeObject: ...").
    void DestroyObject(TObject* object);
    void ChangeObject(TObject* object);
    // The image of BitmapName in the bitmap collection (walking its parents).
    TKivBitmap* FindBitmap() const;

    // ---- events (fired by the Do operations) ----
    virtual void DoImageChange();
    virtual void DoClick(TShiftState shift, int32_t x, int32_t y);
    virtual void DoDblClick(TShiftState shift, int32_t x, int32_t y);
    virtual void DoMouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void DoMouseInside(TKivBitmap* previous);
    virtual void DoMouseOutside(TKivBitmap* next);
    virtual void DoCapture(TKivBitmap* previous);
    virtual void DoCaptureRelease(TKivBitmap* next);
    virtual void DoMouseWheel(TShiftState shift, int32_t wheelDelta, int32_t x, int32_t y);
    virtual void DoMouseWheelDown(TShiftState shift, int32_t x, int32_t y);
    virtual void DoMouseWheelUp(TShiftState shift, int32_t x, int32_t y);
    virtual void DoDragEnter(TKivBitmap* other, TKivBitmap* previous);
    virtual void DoDragLeave(TKivBitmap* other, TKivBitmap* next);
    virtual void DoDragOver(TKivBitmap* other, TShiftState shift, int32_t x, int32_t y, int32_t grabX,
                            int32_t grabY);
    virtual void DoDragDrop(TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                            int32_t grabX, int32_t grabY);
    virtual void DoStartDrag() {}
    virtual void DoEndDrag() {}
    virtual void DoEnter(TKivBitmap* previous);
    virtual void DoExit(TKivBitmap* next);
    virtual void DoKeyDown(uint16_t& key, TShiftState shift);
    virtual void DoKeyUp(uint16_t& key, TShiftState shift);
    virtual void DoKeyPress(char& key);
    virtual void DoNotify(uint8_t a, uint8_t b, int32_t c, int32_t d);

    // ---- hit testing and coordinates ----
    // (x, y) in the parent's coordinates (the window's for the root).
    virtual bool ContainsPoint(int32_t x, int32_t y) const;
    virtual bool PointInImage(int32_t x, int32_t y) const;
    // The topmost node under (x, y) (parent coordinates) and its origin in
    // the same coordinates: the point inside node is (x - originX, y - originY).
    bool FindNodeAt(int32_t x, int32_t y, int32_t& originX, int32_t& originY, TKivBitmap*& node);
    // The same, passing over children whose IgnoreMouse is set.
    bool FindMouseTargetAt(int32_t x, int32_t y, int32_t& originX, int32_t& originY, TKivBitmap*& node);
    virtual TPoint PointToChild(const TPoint& p, const TKivBitmap* child) const;
    virtual TPoint PointToParent(const TPoint& p, const TKivBitmap* child) const;
    TPoint PointToDescendant(const TPoint& p, const TKivBitmap* node) const;
    TPoint PointToAncestor(const TPoint& p, const TKivBitmap* ancestor) const;
    TPoint PointToControl(const TPoint& p) const;
    TPoint ControlToPoint(const TPoint& p) const;
    TPoint PointToScreen(const TPoint& p) const;
    TPoint ScreenToPoint(const TPoint& p) const;
    bool GetOffsetTo(int32_t& x, int32_t& y, const TKivBitmap* ancestor) const;
    bool GetRootOffset(int32_t& x, int32_t& y) const { return GetOffsetTo(x, y, nullptr); }
    bool GetScreenOffset(int32_t& x, int32_t& y) const;
    bool IsCaptured() const;
    bool IsFocused() const;
    void SetFocus();

    // ---- stream ----
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream);

    // ---- fields ----
    bool Dirty() const { return m_Dirty; }
    bool FullRepaint() const { return m_FullRepaint; }
    bool ChildrenChanged() const { return m_ChildrenChanged; }
    bool PaintPending() const { return m_PaintPending; }
    bool KeepPixelFormat() const { return m_KeepPixelFormat; }
    bool ParentCursor() const { return m_ParentCursor; }
    bool ParentColor() const { return m_ParentColor; }
    bool ParentFont() const { return m_ParentFont; }
    bool ParentFonts() const { return m_ParentFonts; }
    bool ParentColors() const { return m_ParentColors; }
    bool ParentBitmaps() const { return m_ParentBitmaps; }
    bool ParentPixelFormat() const { return m_ParentPixelFormat; }
    bool TrackParentBounds() const { return m_TrackParentBounds; }
    int32_t TrackingCount() const { return m_TrackingCount; }
    int32_t Left() const { return m_Left; }
    int32_t Top() const { return m_Top; }
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    int32_t ImageWidth() const { return m_Image.Width; }
    int32_t ImageHeight() const { return m_Image.Height; }
    TPixelFormat PixelFormat() const { return static_cast<TPixelFormat>(m_Image.PixelFormat); }
    const TKivBitmapData& Image() const { return m_Image; }
    const TKivBlitRoutines* Routines() const { return m_Routines; }
    uint8_t SizeMode() const { return m_SizeMode; }
    bool Buffered() const { return m_Buffered; }
    bool Visible() const { return m_Visible; }
    bool Transparent() const { return m_Transparent; }
    int16_t Cursor() const { return m_Cursor; }
    uint32_t Color() const { return m_Color; }
    TKivFont* Font() const { return m_Font; }
    TKivFonts* Fonts() const { return m_Fonts; }
    TKivColors* Colors() const { return m_Colors; }
    TKivBitmaps* Bitmaps() const { return m_Bitmaps; }
    const std::string& BitmapName() const { return m_BitmapName; }
    uint8_t HorzAlign() const { return m_HorzAlign; }
    uint8_t VertAlign() const { return m_VertAlign; }
    float HorzFactor() const { return m_HorzFactor; }
    float VertFactor() const { return m_VertFactor; }
    int32_t PaddingLeft() const { return m_PaddingLeft; }
    int32_t PaddingTop() const { return m_PaddingTop; }
    int32_t PaddingRight() const { return m_PaddingRight; }
    int32_t PaddingBottom() const { return m_PaddingBottom; }
    int32_t MarginLeft() const { return m_MarginLeft; }
    int32_t MarginTop() const { return m_MarginTop; }
    int32_t MarginRight() const { return m_MarginRight; }
    int32_t MarginBottom() const { return m_MarginBottom; }
    uint8_t ImageAlignHorz() const { return m_ImageAlignHorz; }
    uint8_t ImageAlignVert() const { return m_ImageAlignVert; }
    int32_t ImageLeft() const { return m_ImageLeft; }
    int32_t ImageTop() const { return m_ImageTop; }
    int32_t ImageDrawWidth() const { return m_ImageDrawWidth; }
    int32_t ImageDrawHeight() const { return m_ImageDrawHeight; }
    bool IgnoreMouse() const { return m_IgnoreMouse; }
    void SetIgnoreMouse(bool value) { m_IgnoreMouse = value; }

    // Public flag: repaints of this node go through a posted callback.
    bool AsyncPaint = false;

    TKivNotifyEvent OnMove;
    TKivNotifyEvent OnResize;
    TKivNotifyEvent OnImageChange;
    TKivBitmapNotifyEvent OnNotify;
    TKivMouseEvent OnClick;
    TKivMouseEvent OnDblClick;
    TKivMouseButtonEvent OnMouseDown;
    TKivMouseButtonEvent OnMouseUp;
    TKivMouseEvent OnMouseMove;
    TKivNodeEvent OnCapture;
    TKivNodeEvent OnCaptureRelease;
    TKivNodeEvent OnMouseInside;
    TKivNodeEvent OnMouseOutside;
    TKivMouseWheelEvent OnMouseWheel;
    TKivMouseEvent OnMouseWheelDown;
    TKivMouseEvent OnMouseWheelUp;
    TKivDragEvent OnDragEnter;
    TKivDragEvent OnDragLeave;
    TKivDragOverEvent OnDragOver;
    TKivDragDropEvent OnDragDrop;
    TKivKeyEvent OnKeyDown;
    TKivKeyEvent OnKeyUp;
    TKivKeyPressEvent OnKeyPress;
    TKivNodeEvent OnEnter;
    TKivNodeEvent OnExit;

    // Rectangle clipping of the drawing operations: Dest, Src and Clip are
    // cut so that Dest lies inside Clip and inside (0, 0, destWidth,
    // destHeight) and Src inside (0, 0, srcWidth, srcHeight). Answers whether
    // something is left; Dest then holds the target rectangle and
    // Src.Left/Src.Top the source origin.
    static bool ClipBlitRects(TRect& dest, TRect& src, TRect& clip, int32_t srcWidth, int32_t srcHeight,
                              int32_t destWidth, int32_t destHeight);
    static bool ClipBlitRectsToClip(TRect& dest, TRect& src, TRect& clip);

protected:
    // Called by SetParent only.
    virtual void AddChild(TKivBitmap* child);
    virtual void RemoveChild(TKivBitmap* child);

    // RAII hold of ChildrenLock while the children are iterated.
    class TChildrenLock {
    public:
        explicit TChildrenLock(const TKivBitmap* node) : m_Node(const_cast<TKivBitmap*>(node)) {
            ++m_Node->m_ChildrenLock;
        }
        ~TChildrenLock() { --m_Node->m_ChildrenLock; }
        TChildrenLock(const TChildrenLock&) = delete;
        TChildrenLock& operator=(const TChildrenLock&) = delete;

    private:
        TKivBitmap* m_Node;
    };

    [[noreturn]] void Fatal(const std::string& text) const;

    // Whether the composition of area (buffer coordinates) into the node's own
    // buffer builds on what the buffer holds now and paints every other pixel
    // itself, so the buffer must not be cleared first (a list that moves its
    // kept lines in place). Asked before the clear, with the node's marks as
    // they stand.
    virtual bool KeepsBufferFor(const TRect&) { return false; }
    // Whether the node, dirty, composes its buffer better while it is drawn
    // onto a window's surface than before its parent draws any child there
    // (a list that copies the lines it moves straight into the surface).
    // Its composition must then change nothing its siblings draw.
    virtual bool ComposesWhileDrawn() { return false; }

private:
    void RunDestroyChecks();
    void DetachAll();
    void MoveInParent(int32_t newIndex);
    void ObserveLook();
    void StopObserving();
    void FontChanged(TKivFont* font);
    void AddTrackingToAncestors(int32_t delta);
    void WalkTracking(TKivBitmap* sender, bool moved, bool resized);
    int32_t RelativeSize(int32_t freeExtent, int32_t margin1, int32_t margin2, float factor) const;
    void FollowParentFormat(TPixelFormat format);
    void AdoptStockStorage();
    void PointDescriptorAt(uint8_t* bits);
    void ReleaseStorage();
    bool NeedsGdiPath(const TKivBitmap* target) const;
    bool PaintsWholeArea() const;
    void PaintBufferBackground(const TRect& destRect, const TRect& srcRect, const TRect& clipRect);
    // Fills an area of the pixels alone: no mark, no area reported. False
    // when nothing of it lies on the image.
    bool FillImageRect(const TRect& rect, uint32_t color);
    void StretchPart(const TKivBitmapData& dst, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                     int32_t srcLeft, int32_t srcTop);
    static bool HasDirtyOutside(const TKivBitmap* node, const TKivBitmap* except);
    // The mark of the parent chain, without an area.
    void MarkParent();
    // The node's whole area, or area of its children's coordinates, to the
    // host of the tree (KivBitmap_Paint.cpp). False when an asynchronous
    // ancestor took it instead.
    bool ReportOwnArea();
    // Where the marks of the change start: at this node (it recomposes), or
    // at its parent (this node is not marked).
    enum class TAreaMark : uint8_t { FromThisNode, FromParent };
    bool ReportChildArea(TRect area, TAreaMark mark = TAreaMark::FromThisNode);
    // An area of the children's coordinates as it shows in this node's
    // parent (cut at this node, moved by its buffer's image offset).
    TRect ChildAreaInParent(TRect area) const;
    // Holds the node's own area report while a child's move reports its two
    // places instead.
    class TAreaHold {
    public:
        explicit TAreaHold(TKivBitmap* node) : m_Node(node) { ++m_Node->m_AreaHold; }
        ~TAreaHold() { --m_Node->m_AreaHold; }
        TAreaHold(const TAreaHold&) = delete;
        TAreaHold& operator=(const TAreaHold&) = delete;

    private:
        TKivBitmap* m_Node;
    };
    void PaintCallback();
    bool FindAt(int32_t x, int32_t y, int32_t& originX, int32_t& originY, TKivBitmap*& node, bool mouse);

    bool m_Dirty = false;
    bool m_FullRepaint = false;
    bool m_ChildrenChanged = false;
    bool m_PaintPending = false;
    bool m_AreaReported = false;  // the whole area went to the host since the node was last drawn
    int32_t m_AreaHold = 0;
    bool m_KeepPixelFormat = true;
    bool m_ParentCursor = true;
    bool m_ParentColor = true;
    bool m_ParentFont = true;
    bool m_IgnoreMouse = false;
    bool m_ParentFonts = true;
    bool m_ParentColors = true;
    bool m_ParentBitmaps = true;
    bool m_ParentPixelFormat = true;
    bool m_TrackParentBounds = false;
    bool m_DestroyChecked = false;  // BeforeDestruction detached everything
    int32_t m_TrackingCount = 0;
    int32_t m_Left = 0;
    int32_t m_Top = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_AlignLock = 0;
    TKivBitmap* m_Parent = nullptr;       // non-owning
    TKivBitmapHost* m_Control = nullptr;  // non-owning
    std::vector<TKivBitmap*> m_Children;  // capacity managed as the array it stands for
    int32_t m_ChildCount = 0;
    int32_t m_ChildrenLock = 0;
    TKivMemoryBitmapRef m_MemoryStorage;  // exactly one of the two is set while the node lives
    TKivGdiBitmapRef m_GdiStorage;
    TKivBitmapData m_Image{};
    const TKivBlitRoutines* m_Routines = nullptr;
    uint8_t m_SizeMode = smIndependent;
    bool m_Buffered = false;
    bool m_Visible = true;
    bool m_Transparent = false;
    int16_t m_Cursor = 0;
    uint32_t m_Color = 0;
    TKivFont* m_Font = nullptr;
    std::string m_BitmapName;
    TKivColors* m_Colors = nullptr;
    TKivFonts* m_Fonts = nullptr;
    TKivBitmaps* m_Bitmaps = nullptr;
    // What this node follows through the objects' observer lists (see ObserveLook).
    TKivFont* m_ObservedFont = nullptr;
    TKivFonts* m_ObservedFonts = nullptr;
    TKivColors* m_ObservedColors = nullptr;
    TKivBitmaps* m_ObservedBitmaps = nullptr;
    uint8_t m_HorzAlign = 0;
    uint8_t m_VertAlign = 0;
    float m_HorzFactor = 1.0f;
    float m_VertFactor = 1.0f;
    int32_t m_PaddingLeft = 0;
    int32_t m_PaddingRight = 0;
    int32_t m_PaddingTop = 0;
    int32_t m_PaddingBottom = 0;
    int32_t m_MarginLeft = 0;
    int32_t m_MarginRight = 0;
    int32_t m_MarginTop = 0;
    int32_t m_MarginBottom = 0;
    uint8_t m_ImageAlignHorz = 1;
    uint8_t m_ImageAlignVert = 1;
    int32_t m_ImageLeft = 0;
    int32_t m_ImageTop = 0;
    int32_t m_ImageDrawWidth = 0;
    int32_t m_ImageDrawHeight = 0;
};
