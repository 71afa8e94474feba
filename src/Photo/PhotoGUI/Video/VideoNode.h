#pragma once
// Unit VideoNode: TVideoNode, the toolkit node that shows the video engine's
// frames. It is the engine's owner "window" (TVideoPlayer::SetVideoWindow
// takes it): the engine hands it frames on its presenter thread, and the node
// shows the newest one, fitted with its aspect kept and centred on black,
// inside the video rectangle (the whole node until one is set).
//
// Frames cross threads under the node's frame lock: PresentFrame copies the
// frame into a free one of three frame buffers and posts one message to the
// node's message window; the loop of the node's thread hands the newest
// buffer to the picture (which shares its pixels, no second copy) and
// invalidates it there. The presenter writes only into a buffer that neither
// the picture nor anything else shares, so a frame on show is never torn; a
// frame of a new size goes through a spare copy once while the loop sizes the
// buffers. Frames that arrive before the loop comes round replace each other,
// so a slow loop shows fewer frames, never old ones. The picture keeps the
// last frame until another arrives: a still stays when playback stops, fails
// or is released.
//
// Ownership: the node owns its picture child and its message window. The
// engine must let go of the node (ReleaseVideoControls) before it is freed.
// Thread: the node belongs to the thread that made it, which runs a message
// loop; only PresentFrame may be called from another thread.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Video/VideoEngine.h"

class TKivMessageWindow;

// Paints a node's background (one call of fill per band of the destination)
// only around covered, the rectangle in the node's own coordinates that an
// opaque child paints over anyway; an empty covered paints it whole.
void PaintBackgroundAround(const TRect& destRect, const TRect& srcRect, const TRect& covered,
                           const std::function<void(const TRect& band)>& fill);

class TVideoNode : public TKivBitmap, public Platform::Video::IVideoFrameSink {
public:
    // The message that takes a frame on the loop.
    static constexpr uint32_t FrameMessage = Platform::WM_USER + 1;

    explicit TVideoNode(TKivObjects* objects = nullptr);
    ~TVideoNode() override;
    void BeforeDestruction() override;

    // Any thread (the engine's presenter): keeps a copy of the frame as the
    // newest and asks the loop to show it.
    void PresentFrame(const Platform::Video::TVideoFrame& frame) override;

    // Where the picture goes, in the node's coordinates; an empty rectangle
    // gives the whole node back.
    void SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height);
    TRect VideoRect() const;

    // Takes the newest frame, if one waits, into the picture; true when one
    // did. The loop calls it; a test may call it directly.
    bool TakeFrame();

    // The picture showing the frame (its image is the frame, stretched onto
    // the picture's bounds).
    TKivBitmap* Picture() const { return m_Picture; }
    // The media position of the frame shown; -1 before the first.
    int64_t FramePositionMs() const { return m_ShownPositionMs; }
    int64_t FramesShown() const { return m_FramesShown; }
    TKivMessageWindow* MessageWindow() const { return m_MessageWindow; }

    void DoBoundsChanged(bool moved, bool resized) override;
    // Black goes only around a frame on show: the frame covers the rest.
    void PaintBackgroundTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                           const TRect& clipRect) override;
    void PaintBackgroundToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                             const TRect& clipRect) override;

    // The frame buffers the presenter writes into and the picture shares.
    static constexpr int FrameBuffers = 3;

private:
    void PlacePicture();
    // The picture's rectangle when a frame covers all of it; empty otherwise.
    TRect FrameRect() const;
    void MessageReceived(TObject* sender, Platform::TMessage& msg, bool& handled);
    void FreeFrameBuffers();
    // Under the frame lock: a buffer neither shown nor pending whose pixels
    // nothing shares, of the frame's size; -1 when there is none.
    int WritableBuffer(int32_t width, int32_t height) const;
    // Under the frame lock, on the node's thread: every buffer neither shown
    // nor pending sized to the frame and unshared.
    void SizeFreeBuffers(int32_t width, int32_t height);

    TKivBitmap* m_Picture = nullptr;               // owned, the only child
    TKivMessageWindow* m_MessageWindow = nullptr;  // owned
    TRect m_VideoRect{};
    bool m_HasVideoRect = false;
    int64_t m_ShownPositionMs = -1;
    int64_t m_FramesShown = 0;

    std::mutex m_FrameLock;  // guards everything below, and the buffers' pixels and sizes
    // Owned, parentless; sized only on the node's thread, written by the
    // presenter only while free.
    std::array<TKivBitmap*, FrameBuffers> m_Buffers{};
    int m_ShownBuffer = -1;    // the one the picture shares
    int m_PendingBuffer = -1;  // the newest frame, when it went into a buffer
    // The newest frame when no buffer could take it (a new size, or a buffer
    // still shared elsewhere).
    std::vector<uint8_t> m_Spare;
    int32_t m_PendingWidth = 0;
    int32_t m_PendingHeight = 0;
    int32_t m_PendingStride = 0;
    int64_t m_PendingPositionMs = 0;
    bool m_HasPending = false;
    bool m_Posted = false;
    Platform::TWindowHandle m_Window = 0;
};
