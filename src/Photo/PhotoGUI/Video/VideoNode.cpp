#include "Photo/PhotoGUI/Video/VideoNode.h"

#include <algorithm>
#include <cstring>

#include "KivMediaCommunication/KivMessageWindow.h"

namespace {

// Image alignment 4 stretches the image onto the node's bounds.
constexpr uint8_t AlignStretch = 4;

}  // namespace

TVideoNode::TVideoNode(TKivObjects* objects) : TKivBitmap(objects) {
    SetColor(0);
    m_Picture = new TKivBitmap(objects);
    m_Picture->SetColor(0);
    m_Picture->SetImageAlign(AlignStretch, AlignStretch);
    m_Picture->SetIgnoreMouse(true);
    m_Picture->SetParent(this);
    m_MessageWindow = new TKivMessageWindow(nullptr);
    m_MessageWindow->OnMessage = TKivMessageEvent::Bind(this, &TVideoNode::MessageReceived);
    m_MessageWindow->Open();
    std::lock_guard<std::mutex> guard(m_FrameLock);
    m_Window = m_MessageWindow->GetHandle();
}

TVideoNode::~TVideoNode() {
    {
        std::lock_guard<std::mutex> guard(m_FrameLock);
        m_Window = 0;
    }
    FreeAndNil(m_MessageWindow);
    FreeAndNil(m_Picture);
}

void TVideoNode::BeforeDestruction() {
    {
        std::lock_guard<std::mutex> guard(m_FrameLock);
        m_Window = 0;
    }
    FreeAndNil(m_MessageWindow);
    TKivBitmap::BeforeDestruction();
    FreeAndNil(m_Picture);
}

void TVideoNode::PresentFrame(const Platform::Video::TVideoFrame& frame) {
    if (frame.Width <= 0 || frame.Height <= 0 || !frame.Pixels || frame.Stride < frame.Width * 3)
        return;
    std::lock_guard<std::mutex> guard(m_FrameLock);
    const size_t bytes = size_t(frame.Stride) * size_t(frame.Height);
    m_Pending.resize(bytes);
    std::memcpy(m_Pending.data(), frame.Pixels, bytes);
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
    int32_t width = 0, height = 0, stride = 0;
    {
        std::lock_guard<std::mutex> guard(m_FrameLock);
        m_Posted = false;
        if (!m_HasPending)
            return false;
        m_HasPending = false;
        m_Shown.swap(m_Pending);
        width = m_PendingWidth;
        height = m_PendingHeight;
        stride = m_PendingStride;
        m_ShownPositionMs = m_PendingPositionMs;
    }
    const bool resized = width != m_Picture->ImageWidth() || height != m_Picture->ImageHeight();
    m_Picture->ChangeImageSize(width, height, pf24bit);
    const TKivBitmapData& image = m_Picture->GetWritableImageData();
    if (image.Width != width || image.Height != height)
        return false;
    // Both are bottom-up rows of 24-bit pixels; only the strides may differ.
    if (image.Stride == stride) {
        std::memcpy(image.Bits, m_Shown.data(), size_t(stride) * size_t(height));
    } else {
        const size_t row = size_t(width) * 3;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(image.Bits + size_t(y) * image.Stride, m_Shown.data() + size_t(y) * stride, row);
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
    m_Picture->SetBounds(area.Left + int32_t((area.Width() - width) / 2),
                         area.Top + int32_t((area.Height() - height) / 2), int32_t(width), int32_t(height));
    m_Picture->AlignImage();
    Invalidate();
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
