#include "Photo/PhotoGUI/View/PhotoViewPicture.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Photo/PhotoGUI/Settings/PhotoConfigRegistryEditor.h"
#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"
#include "Platform/Gdi/TextEngine.h"

namespace G = Platform::Gdi;

bool LoadingNoticeArmed = false;

namespace {

int32_t PhotoSettingMs(int32_t index) {
    TPhotoConfigRegistryEditor editor;
    const std::optional<TConfigValue> value = editor.ReadValue(index);
    const int32_t ms = value ? ConfigValueAsInteger(*value) : 0;
    // A timer needs a positive interval; a stored 0 or less means "at once".
    return ms > 0 ? ms : 1;
}

// The photo folder prefix of the music centre's transcoded images, in any case.
bool StartsWithTranscodeFolder(const std::string& name) {
    static const std::string Prefix = "E:\\Cache\\Timg\\";
    if (name.size() < Prefix.size())
        return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(Prefix[i])))
            return false;
    return true;
}

TRect Intersection(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.Right < r.Left)
        r.Right = r.Left;
    if (r.Bottom < r.Top)
        r.Bottom = r.Top;
    return r;
}

}  // namespace

TPhotoViewPicture::TPhotoViewPicture(TKivObjects* objects, TPhotoPlayerFactory factory)
    : TCrossFadeKivBitmap(objects, std::move(factory)),
      m_NoticeDelay(PhotoSettingMs(PhotoSetting::ImageLoadTime1)),
      m_NoticeMinimum(PhotoSettingMs(PhotoSetting::ImageLoadTime2)),
      m_NoticeTimer(uint32_t(m_NoticeDelay)),
      m_NoticeEndTimer(uint32_t(m_NoticeMinimum)) {
    m_NoticeTimer.OnTimer = [this] { NoticeDue(); };
    m_NoticeEndTimer.OnTimer = [this] { NoticeEnded(); };
}

TPhotoViewPicture::~TPhotoViewPicture() {
    m_NoticeTimer.Stop();
    m_NoticeEndTimer.Stop();
}

void TPhotoViewPicture::TSnapshotFree::operator()(TKivBitmap* bitmap) const {
    TObject::Free(bitmap);
}

void TPhotoViewPicture::CancelNotice() {
    m_NoticeTimer.Stop();
    m_NoticeEndTimer.Stop();
}

void TPhotoViewPicture::LoadFile(const std::string& fileName) {
    m_Loaded = false;
    m_NoticeShowing = false;
    if (GetControl()) {
        CancelNotice();
        const std::string path = StartsWithTranscodeFolder(fileName) ? MapDevicePath(fileName) : fileName;
        if (LoadingNoticeArmed && !fileName.empty() && KivFileExists(path)) {
            m_NoticeTimer.Start();
        } else {
            LoadingNoticeArmed = true;
            m_StatusText.clear();
        }
    }
    TCrossFadeKivBitmap::LoadFile(fileName);
}

void TPhotoViewPicture::PhotoReady() {
    m_Loaded = true;
    if (!m_NoticeShowing) {
        m_NoticeTimer.Stop();
        m_StatusText.clear();
    }
    TCrossFadeKivBitmap::PhotoReady();
}

void TPhotoViewPicture::PlayerEvent(TPhotoPlayerHost& sender, int32_t code) {
    if (code == Platform::Imaging::PhotoNoticeFailed) {
        // Nothing will be shown: the notice ends as for a shown photo, after
        // its minimum time when it is up already.
        m_Loaded = true;
        if (!m_NoticeShowing) {
            m_NoticeTimer.Stop();
            SetStatusText("");
        }
    }
    TCrossFadeKivBitmap::PlayerEvent(sender, code);
}

void TPhotoViewPicture::NoticeDue() {
    m_NoticeTimer.Stop();
    if (m_Loaded)
        return;
    m_NoticeShowing = true;
    SetStatusText(GetString(TTextId::PhotoViewLoading) + "...");
    m_NoticeEndTimer.Start();
}

void TPhotoViewPicture::NoticeEnded() {
    m_NoticeEndTimer.Stop();
    m_NoticeShowing = false;
    if (m_Loaded)
        SetStatusText("");
}

bool TPhotoViewPicture::IsNoticePending() const {
    return GetControl() && (m_NoticeTimer.Enabled() || m_NoticeEndTimer.Enabled());
}

void TPhotoViewPicture::UnloadFile() {
    TCrossFadeKivBitmap::UnloadFile();
    m_StatusText.clear();
}

void TPhotoViewPicture::DoPlayerNotice() {
    CancelNotice();
    m_StatusText.clear();
    TCrossFadeKivBitmap::DoPlayerNotice();
}

void TPhotoViewPicture::SetInfoText(const std::string& text) {
    if (text == m_InfoText)
        return;
    m_InfoText = text;
    RenderImage();
}

void TPhotoViewPicture::SetStatusText(const std::string& text) {
    m_StatusText = text;
    RenderImage();
}

void TPhotoViewPicture::RenderImage() {
    if (m_Frozen)
        return;
    if (!m_StatusText.empty() && m_InfoText.find(GetString(TTextId::PhotoZoomed)) != std::string::npos)
        m_StatusText.clear();
    // With a notice up the photo under it is not drawn again: the notice
    // stands over the photo shown before until the new one is ready.
    if (m_StatusText.empty())
        TCrossFadeKivBitmap::RenderImage();
    else
        Invalidate();
    if (m_InfoText.empty() && m_StatusText.empty())
        return;
    DrawTextLines();
    Invalidate();
}

void TPhotoViewPicture::DrawTextLines() {
    if (ImageWidth() <= 0 || ImageHeight() <= 0)
        return;
    G::LOGFONT face;
    face.lfHeight = PhotoViewTextHeight;
    face.lfFaceName = PhotoViewTextFace;
    G::HFONT font = G::CreateFontIndirect(face);
    G::HDC dc = GetDC();
    if (!font || !dc) {
        if (font)
            G::DeleteObject(font);
        return;
    }
    {
        G::TSelectObject select(dc, font);
        G::SetBkMode(dc, G::TRANSPARENT);
        auto line = [&](const std::string& text, int32_t top) {
            if (text.empty())
                return;
            G::SIZE size{};
            G::GetTextExtentPoint32(dc, text, size);
            const int32_t x = (ImageWidth() - size.cx) / 2;
            G::SetTextColor(dc, 0x000000);
            G::TextOut(dc, x, top, text);
            G::SetTextColor(dc, 0xFFFFFF);
            G::TextOut(dc, x - PhotoViewShadowOffset, top - PhotoViewShadowOffset, text);
        };
        line(m_InfoText, PhotoViewInfoTop);
        line(m_StatusText, PhotoViewStatusTop);
    }
    G::DeleteObject(font);
}

void TPhotoViewPicture::SetFrozen(bool value) {
    m_Frozen = value;
    if (value) {
        m_Snapshot.reset(new TKivBitmap());
        m_Snapshot->SetTransparent(true);
        m_Snapshot->ChangeImageSize(ImageWidth(), ImageHeight(), PixelFormat());
        if (!IsEmpty() && !m_Snapshot->IsEmpty()) {
            const TRect all{0, 0, ImageWidth(), ImageHeight()};
            DrawTo(m_Snapshot.get(), all, all, all);
        }
    } else {
        m_Snapshot.reset();
        RenderImage();
    }
}

bool TPhotoViewPicture::PlaceSnapshot(const TRect& destRect, const TRect& srcRect, const TRect& clipRect,
                                      int32_t targetWidth, int32_t targetHeight, TSnapshotBlit& blit) const {
    blit.Clip = Intersection(clipRect, destRect);
    if (blit.Clip.Width() <= 0 || blit.Clip.Height() <= 0)
        return false;
    // The node as a whole lands at destRect's origin less srcRect's; the
    // snapshot sits centred on it, cut where the node is smaller.
    const int32_t width = m_Snapshot->ImageWidth(), height = m_Snapshot->ImageHeight();
    const TRect place = Bounds(destRect.Left - srcRect.Left + (Width() - width) / 2,
                               destRect.Top - srcRect.Top + (Height() - height) / 2, width, height);
    blit.FillFirst = Intersection(blit.Clip, place) != blit.Clip;
    blit.Dest = place;
    blit.Src = TRect{0, 0, width, height};
    TRect clip = blit.Clip;
    blit.Copy = !m_Snapshot->IsEmpty() && TKivBitmap::ClipBlitRects(blit.Dest, blit.Src, clip, width, height,
                                                                    targetWidth, targetHeight);
    blit.CopyClip = clip;
    return true;
}

void TPhotoViewPicture::PaintImageTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                     const TRect& clipRect) {
    TSnapshotBlit blit;
    if (!m_Frozen || !m_Snapshot) {
        TCrossFadeKivBitmap::PaintImageTo(target, destRect, srcRect, clipRect);
    } else if (PlaceSnapshot(destRect, srcRect, clipRect, target->ImageWidth(), target->ImageHeight(),
                             blit)) {
        if (blit.FillFirst)
            PaintBackgroundTo(target, blit.Clip, blit.Clip, blit.Clip);
        if (blit.Copy)
            m_Snapshot->DrawTo(target, blit.Dest, blit.Src, blit.CopyClip);
    }
}

void TPhotoViewPicture::PaintImageToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                       const TRect& clipRect) {
    TSnapshotBlit blit;
    if (!m_Frozen || !m_Snapshot) {
        TCrossFadeKivBitmap::PaintImageToDC(dc, destRect, srcRect, clipRect);
    } else if (PlaceSnapshot(destRect, srcRect, clipRect, INT32_MAX / 2, INT32_MAX / 2, blit)) {
        if (blit.FillFirst)
            PaintBackgroundToDC(dc, blit.Clip, blit.Clip, blit.Clip);
        if (blit.Copy)
            m_Snapshot->DrawToDC(dc, blit.Dest, blit.Src, blit.CopyClip);
    }
}
