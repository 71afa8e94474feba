#pragma once
// Unit PhotoViewPicture: the photo inside the full-screen photo view. The
// cross-fading photo picture with three additions: a loading notice shown
// only when a decode takes noticeably long, two shadowed text lines over the
// top of the photo (the owner's information text and the notice), and a
// frozen snapshot that stands in for the photo while the view is suspended
// behind a menu.
//
// The notice: LoadFile schedules it NoticeDelay ms ahead ("ImageLoadTime1");
// when it comes up it stays at least NoticeMinimum ms ("ImageLoadTime2"),
// even when the photo is ready meanwhile. No notice for the first photo a
// process shows nor while LoadingNoticeArmed is cleared (the slideshow clears
// it while it runs). A photo that fails to load ends the notice as a shown
// one does, so "loading..." never stays up over a broken file.
//
// Ownership: the snapshot and both notice timers belong to the picture.
// Thread: main thread, like every node.

#include <cstdint>
#include <memory>
#include <string>

#include "Photo/PhotoGUI/CrossFadeKivBitmap.h"

// Whether the next photo may show the loading notice; false at start, set by
// the first LoadFile and by the slideshow when it stops or pauses.
extern bool LoadingNoticeArmed;

// The text lines' face, em height (14 points on a 96-dpi screen), their tops
// and the white line's offset from its black shadow.
inline constexpr const char* PhotoViewTextFace = "arial";
inline constexpr int32_t PhotoViewTextHeight = -19;
inline constexpr int32_t PhotoViewInfoTop = 5;
inline constexpr int32_t PhotoViewStatusTop = 25;
inline constexpr int32_t PhotoViewShadowOffset = 2;

class TPhotoViewPicture : public TCrossFadeKivBitmap {
public:
    // Reads "ImageLoadTime1" and "ImageLoadTime2" from the photo settings.
    explicit TPhotoViewPicture(TKivObjects* objects = nullptr, TPhotoPlayerFactory factory = {});
    ~TPhotoViewPicture() override;

    void LoadFile(const std::string& fileName) override;
    void PhotoReady() override;
    void RenderImage() override;
    void UnloadFile() override;
    void DoPlayerNotice() override;
    // A failed decode ends the notice as a shown photo does.
    void PlayerEvent(TPhotoPlayerHost& sender, int32_t code) override;

    void SetInfoText(const std::string& text);
    const std::string& InfoText() const { return m_InfoText; }
    void SetStatusText(const std::string& text);
    const std::string& StatusText() const { return m_StatusText; }
    // True copies the picture's image into a snapshot that is shown instead
    // of the picture (centred, cut or surrounded by the node's colour) until
    // False frees it and redraws.
    void SetFrozen(bool value);
    bool Frozen() const { return m_Frozen; }
    const TKivBitmap* Snapshot() const { return m_Snapshot.get(); }
    // Attached to a control and a notice timer scheduled.
    bool IsNoticePending() const;
    bool NoticeShowing() const { return m_NoticeShowing; }
    bool Loaded() const { return m_Loaded; }
    int32_t NoticeDelay() const { return m_NoticeDelay; }
    int32_t NoticeMinimum() const { return m_NoticeMinimum; }

    void PaintImageTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                      const TRect& clipRect) override;
    void PaintImageToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                        const TRect& clipRect) override;

private:
    void NoticeDue();
    void NoticeEnded();
    void CancelNotice();
    void DrawTextLines();
    // How the frozen node is drawn into a target of the given size: the
    // clipped area (filled first when the snapshot leaves part of it
    // uncovered) and the snapshot's copy. False when nothing is to be drawn.
    struct TSnapshotBlit {
        TRect Clip;
        bool FillFirst = false;
        bool Copy = false;
        TRect Dest, Src, CopyClip;
    };
    bool PlaceSnapshot(const TRect& destRect, const TRect& srcRect, const TRect& clipRect,
                       int32_t targetWidth, int32_t targetHeight, TSnapshotBlit& blit) const;

    std::string m_InfoText;
    bool m_Frozen = false;
    struct TSnapshotFree {
        void operator()(TKivBitmap* bitmap) const;
    };
    std::unique_ptr<TKivBitmap, TSnapshotFree> m_Snapshot;
    std::string m_StatusText;
    bool m_Loaded = false;
    bool m_NoticeShowing = false;
    int32_t m_NoticeDelay;
    int32_t m_NoticeMinimum;
    TPictureTimer m_NoticeTimer;
    TPictureTimer m_NoticeEndTimer;
};
