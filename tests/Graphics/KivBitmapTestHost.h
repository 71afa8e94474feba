#pragma once
// A host window for node tests: its canvas is a node-sized pixel buffer, its
// message loop a queue that ProcessMessages drains (posted callbacks first,
// then the paint of an invalidated window), and it records what reached the
// canvas.

#include <deque>
#include <memory>
#include <vector>

#include "Graphics/KivBitmap.h"

struct TFreeDeleter {
    void operator()(TObject* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

class TFakeHost : public TKivBitmapHost {
public:
    TFakeHost(int32_t width, int32_t height, uint32_t windowColor = 0x202020)
        : m_Canvas(new TKivBitmap()), m_WindowColor(windowColor) {
        m_Canvas->SetImageSize(width, height);
    }
    ~TFakeHost() override { SetBitmap(nullptr); }

    void SetBitmap(TKivBitmap* value) {
        if (value == m_Root)
            return;
        TKivBitmap* old = m_Root;
        m_Root = nullptr;
        if (old && old->GetControl() == this)
            old->SetControl(nullptr);
        if (value) {
            value->SetParent(nullptr);
            m_Root = value;
            value->SetControl(this);
        }
        Invalidate();
    }

    TKivBitmap* GetBitmap() const override { return m_Root; }
    void ClearBitmap() override { m_Root = nullptr; }
    TKivBitmap* GetCaptured() const override { return m_Captured; }
    TKivBitmap* GetFocused() const override { return m_Focused; }
    TKivBitmap* GetMouseInside() const override { return m_MouseInside; }
    TKivBitmap* GetDragSource() const override { return m_DragSource; }
    void SetCaptured(TKivBitmap* node) override {
        TKivBitmap* old = m_Captured;
        m_Captured = nullptr;
        if (old)
            old->DoCaptureRelease(node);
        if (!m_Captured && node) {
            m_Captured = node;
            node->DoCapture(old);
        }
    }
    void SetFocusedNode(TKivBitmap* node) override {
        TKivBitmap* old = m_Focused;
        m_Focused = nullptr;
        if (old)
            old->DoExit(node);
        if (!m_Focused && node) {
            m_Focused = node;
            node->DoEnter(old);
        }
    }
    void SetMouseInside(TKivBitmap* node) override {
        TKivBitmap* old = m_MouseInside;
        m_MouseInside = nullptr;
        if (old)
            old->DoMouseOutside(node);
        if (!m_MouseInside && node) {
            m_MouseInside = node;
            node->DoMouseInside(old);
        }
        m_WindowCursor = m_MouseInside ? m_MouseInside->Cursor() : 0;
    }
    void SetDragSource(TKivBitmap* node, int32_t, int32_t) override { m_DragSource = node; }

    void Invalidate() override {
        ++InvalidateCount;
        m_Invalid = true;
    }
    void Repaint() override {
        ++RepaintCount;
        PaintAll();
    }
    bool IsWindowVisible() const override { return Visible; }
    TRect GetClientRect() const override { return m_Canvas->GetImageRect(); }
    void PaintToCanvas(TKivBitmap* source, const TRect& destRect, const TRect& srcRect) override {
        Painted.push_back(destRect);
        source->BitBlt(m_Canvas.get(), destRect, srcRect, GetClientRect());
    }
    void PostCallback(const void* owner, const TKivCallbackMethod& method) override {
        m_Queue.push_back(TItem{owner, method});
        ++PostCount;
    }
    void RemoveCallbacks(const void* owner) override {
        std::erase_if(m_Queue, [&](const TItem& i) { return i.Owner == owner; });
    }
    void SetWindowCursor(int16_t cursor) override { m_WindowCursor = cursor; }
    TPoint ClientToScreen(const TPoint& p) const override { return TPoint{p.X + 1000, p.Y + 2000}; }
    TPoint ScreenToClient(const TPoint& p) const override { return TPoint{p.X - 1000, p.Y - 2000}; }

    // The message loop: posted callbacks in order, then the paint.
    void ProcessMessages() {
        while (!m_Queue.empty()) {
            TItem item = m_Queue.front();
            m_Queue.pop_front();
            item.Method();
        }
        if (m_Invalid)
            PaintAll();
    }

    // The window's paint handler: bands in the window colour, the root on top.
    void PaintAll() {
        ++FullPaintCount;
        m_Invalid = false;
        PaintTree(*m_Canvas);
    }
    void PaintTree(TKivBitmap& canvas) const {
        canvas.FillRect(canvas.GetImageRect(), m_WindowColor);
        if (m_Root && m_Root->Visible())
            m_Root->BitBlt(&canvas, m_Root->GetBoundsRect(), m_Root->GetClientRect(), canvas.GetImageRect());
    }

    TKivBitmap& Canvas() { return *m_Canvas; }
    size_t QueuedCallbacks() const { return m_Queue.size(); }
    bool IsInvalid() const { return m_Invalid; }
    int16_t WindowCursor() const { return m_WindowCursor; }

    bool Visible = true;
    int InvalidateCount = 0;
    int RepaintCount = 0;
    int FullPaintCount = 0;
    int PostCount = 0;
    std::vector<TRect> Painted;

private:
    struct TItem {
        const void* Owner;
        TKivCallbackMethod Method;
    };

    TOwned<TKivBitmap> m_Canvas;
    uint32_t m_WindowColor;
    TKivBitmap* m_Root = nullptr;
    TKivBitmap* m_Captured = nullptr;
    TKivBitmap* m_Focused = nullptr;
    TKivBitmap* m_MouseInside = nullptr;
    TKivBitmap* m_DragSource = nullptr;
    bool m_Invalid = false;
    int16_t m_WindowCursor = 0;
    std::deque<TItem> m_Queue;
};
