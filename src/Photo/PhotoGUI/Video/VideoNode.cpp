#include "Photo/PhotoGUI/Video/VideoNode.h"

#include <algorithm>
#include <cstring>

#include "KivMediaCommunication/KivMessageWindow.h"

namespace {

// Image alignment 4 stretches the image onto the node's bounds.
constexpr uint8_t AlignStretch = 4;

// Bottom-up rows of 24-bit pixels; only the strides may differ.
void CopyRows(uint8_t* target, int32_t targetStride, const uint8_t* source, int32_t sourceStride,
              int32_t width, int32_t height) {
    if (targetStride == sourceStride) {
        std::memcpy(target, source, size_t(sourceStride) * size_t(height));
        return;
    }
    const size_t row = size_t(width) * 3;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(target + size_t(y) * size_t(targetStride), source + size_t(y) * size_t(sourceStride),
                    row);
}

}  // namespace

void PaintBackgroundAround(const TRect& destRect, const TRect& srcRect, const TRect& covered,
                           const std::function<void(const TRect& band)>& fill) {
    const TRect c = IntersectRects(
        OffsetRectTo(covered, destRect.Left - srcRect.Left, destRect.Top - srcRect.Top), destRect);
    if (covered.IsEmpty() || c.IsEmpty()) {
        fill(destRect);
        return;
    }
    const TRect bands[] = {
        {destRect.Left, destRect.Top, destRect.Right, c.Top},
        {destRect.Left, c.Bottom, destRect.Right, destRect.Bottom},
        {destRect.Left, c.Top, c.Left, c.Bottom},
        {c.Right, c.Top, destRect.Right, c.Bottom},
    };
    for (const TRect& band : bands)
        if (!band.IsEmpty())
            fill(band);
}

TVideoNode::TVideoNode(TKivObjects* objects) : TKivBitmap(objects) {
    SetColor(0);
    m_Picture = new TKivBitmap(objects);
    m_Picture->SetColor(0);
    m_Picture->SetImageAlign(AlignStretch, AlignStretch);
    m_Picture->SetIgnoreMouse(true);
    // The frame is stretched over the whole picture: a background under it
    // would be painted over at once (the node's black shows before a frame).
    m_Picture->SetTransparent(true);
    m_Picture->SetParent(this);
    m_MessageWindow = new TKivMessageWindow(nullptr);
    m_MessageWindow->OnMessage = TKivMessageEvent::Bind(this, &TVideoNode::MessageReceived);
    m_MessageWindow->Open();
    std::lock_guard<std::mutex> guard(m_FrameLock);
    for (TKivBitmap*& buffer : m_Buffers) buffer = new TKivBitmap(nullptr);
    m_Window = m_MessageWindow->GetHandle();
}

TVideoNode::~TVideoNode() {
    {
        std::lock_guard<std::mutex> guard(m_FrameLock);
        m_Window = 0;
    }
    FreeAndNil(m_MessageWindow);
    FreeAndNil(m_Picture);
    FreeFrameBuffers();
}

void TVideoNode::BeforeDestruction() {
    {
        std::lock_guard<std::mutex> guard(m_FrameLock);
        m_Window = 0;
    }
    FreeAndNil(m_MessageWindow);
    TKivBitmap::BeforeDestruction();
    FreeAndNil(m_Picture);
    FreeFrameBuffers();
}

void TVideoNode::FreeFrameBuffers() {
    std::lock_guard<std::mutex> guard(m_FrameLock);
    for (TKivBitmap*& buffer : m_Buffers) FreeAndNil(buffer);
    m_ShownBuffer = m_PendingBuffer = -1;
}

int TVideoNode::WritableBuffer(int32_t width, int32_t height) const {
    for (int i = 0; i < FrameBuffers; ++i) {
        const TKivBitmap* buffer = m_Buffers[size_t(i)];
        if (!buffer || i == m_ShownBuffer || i == m_PendingBuffer)
            continue;
        const TKivMemoryBitmapRef& storage = buffer->GetMemoryStorage();
        // A buffer the picture let go of may still be shared by whoever
        // shared the picture's image: writing into it would change theirs.
        if (buffer->ImageWidth() == width && buffer->ImageHeight() == height &&
            buffer->PixelFormat() == pf24bit && storage && storage->GetRefCount() == 1)
            return i;
    }
    return -1;
}

void TVideoNode::SizeFreeBuffers(int32_t width, int32_t height) {
    for (int i = 0; i < FrameBuffers; ++i) {
        TKivBitmap* buffer = m_Buffers[size_t(i)];
        if (!buffer || i == m_ShownBuffer || i == m_PendingBuffer)
            continue;
        buffer->ChangeImageSize(width, height, pf24bit);
        buffer->MakeImageUnique(false);
    }
}

void TVideoNode::PresentFrame(const Platform::Video::TVideoFrame& frame) {
    if (frame.Width <= 0 || frame.Height <= 0 || !frame.Pixels || frame.Stride < frame.Width * 3)
        return;
    std::lock_guard<std::mutex> guard(m_FrameLock);
    const int buffer = WritableBuffer(frame.Width, frame.Height);
    if (buffer >= 0) {
        const TKivBitmapData& image = m_Buffers[size_t(buffer)]->Image();
        CopyRows(image.Bits, image.Stride, frame.Pixels, frame.Stride, frame.Width, frame.Height);
        // A frame still pending is replaced: its buffer is free again.
        m_PendingBuffer = buffer;
    } else {
        const size_t bytes = size_t(frame.Stride) * size_t(frame.Height);
        m_Spare.resize(bytes);
        std::memcpy(m_Spare.data(), frame.Pixels, bytes);
        m_PendingBuffer = -1;
    }
    m_PendingWidth = frame.Width;
    m_PendingHeight = frame.Height;
    m_PendingStride = frame.Stride;
    m_PendingPositionMs = frame.PositionMs;
    m_HasPending = true;
    // One message stands for every frame until the loop takes the newest.
    if (!m_Posted && m_Window != 0)
        m_Posted = Platform::PostMessage(m_Window, FrameMessage, 0, 0);
}

bool TVideoNode::TakeFrame() {
    bool resized = false;
    {
        std::lock_guard<std::mutex> guard(m_FrameLock);
        m_Posted = false;
        if (!m_HasPending || !m_Picture)
            return false;
        m_HasPending = false;
        const int32_t width = m_PendingWidth, height = m_PendingHeight;
        int buffer = m_PendingBuffer;
        m_PendingBuffer = -1;
        if (buffer < 0) {
            SizeFreeBuffers(width, height);
            buffer = WritableBuffer(width, height);
            if (buffer < 0)
                return false;
            const TKivBitmapData& image = m_Buffers[size_t(buffer)]->Image();
            CopyRows(image.Bits, image.Stride, m_Spare.data(), m_PendingStride, width, height);
            std::vector<uint8_t>().swap(m_Spare);
        }
        m_ShownPositionMs = m_PendingPositionMs;
        resized = width != m_Picture->ImageWidth() || height != m_Picture->ImageHeight();
        // Under the lock: the buffer the picture lets go of is written by the
        // presenter only after this.
        m_Picture->ShareImage(m_Buffers[size_t(buffer)]);
        m_ShownBuffer = buffer;
        // The next frames of this size find a free buffer ready.
        SizeFreeBuffers(width, height);
    }
    ++m_FramesShown;
    if (resized)
        PlacePicture();
    m_Picture->Invalidate();
    return true;
}

void TVideoNode::SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    m_HasVideoRect = width > 0 && height > 0;
    m_VideoRect = m_HasVideoRect ? TRect{left, top, left + width, top + height} : TRect{};
    PlacePicture();
}

TRect TVideoNode::VideoRect() const {
    return m_HasVideoRect ? m_VideoRect : TRect{0, 0, Width(), Height()};
}

void TVideoNode::PlacePicture() {
    if (!m_Picture)
        return;
    const TRect area = VideoRect();
    const int32_t frameWidth = m_Picture->ImageWidth(), frameHeight = m_Picture->ImageHeight();
    if (area.IsEmpty() || frameWidth <= 0 || frameHeight <= 0) {
        m_Picture->SetBounds(area.Left, area.Top, std::max(area.Width(), 0), std::max(area.Height(), 0));
        return;
    }
    // The largest size of the frame's aspect inside the area, centred.
    int64_t width = area.Width();
    int64_t height = width * frameHeight / frameWidth;
    if (height > area.Height()) {
        height = area.Height();
        width = height * frameWidth / frameHeight;
    }
    width = std::max<int64_t>(width, 1);
    height = std::max<int64_t>(height, 1);
    const TRect placed =
        Bounds(area.Left + int32_t((area.Width() - width) / 2),
               area.Top + int32_t((area.Height() - height) / 2), int32_t(width), int32_t(height));
    // The same place for a frame of the same size changes no pixel: a
    // re-attach or a bars' layout pass must not repaint the whole picture.
    if (placed == m_Picture->GetBoundsRect() && m_Picture->ImageDrawWidth() == placed.Width() &&
        m_Picture->ImageDrawHeight() == placed.Height())
        return;
    m_Picture->SetBounds(placed.Left, placed.Top, placed.Width(), placed.Height());
    m_Picture->AlignImage();
    Invalidate();
}

TRect TVideoNode::FrameRect() const {
    const TKivBitmap* p = m_Picture;
    if (!p || !p->Visible() || p->ImageWidth() <= 0 || p->ImageHeight() <= 0 || p->ImageLeft() > 0 ||
        p->ImageTop() > 0 || p->ImageLeft() + p->ImageDrawWidth() < p->Width() ||
        p->ImageTop() + p->ImageDrawHeight() < p->Height())
        return TRect{};
    return p->GetBoundsRect();
}

void TVideoNode::PaintBackgroundTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                   const TRect& clipRect) {
    PaintBackgroundAround(destRect, srcRect, FrameRect(), [&](const TRect& band) {
        TKivBitmap::PaintBackgroundTo(target, band, band, clipRect);
    });
}

void TVideoNode::PaintBackgroundToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                     const TRect& clipRect) {
    PaintBackgroundAround(destRect, srcRect, FrameRect(), [&](const TRect& band) {
        TKivBitmap::PaintBackgroundToDC(dc, band, band, clipRect);
    });
}

void TVideoNode::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (resized && !m_HasVideoRect)
        PlacePicture();
}

void TVideoNode::MessageReceived(TObject*, Platform::TMessage& msg, bool& handled) {
    if (msg.Msg != FrameMessage)
        return;
    handled = true;
    TakeFrame();
}
