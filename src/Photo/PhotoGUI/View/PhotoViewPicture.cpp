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
    if (!m_StatusText.empty() && m_InfoText.find(GetString(TTextId::PhotoViewPaused)) != std::string::npos)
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

TRect TPhotoViewPicture::SnapshotPlace(const TRect& destRect, const TRect& srcRect) const {
    // The node as a whole lands at destRect's origin less srcRect's; the
    // snapshot sits centred on it, cut where the node is smaller.
    const int32_t left = destRect.Left - srcRect.Left, top = destRect.Top - srcRect.Top;
    const int32_t width = m_Snapshot->ImageWidth(), height = m_Snapshot->ImageHeight();
    return Bounds(left + (Width() - width) / 2, top + (Height() - height) / 2, width, height);
}

void TPhotoViewPicture::PaintImageTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                     const TRect& clipRect) {
    if (!m_Frozen || !m_Snapshot) {
        TCrossFadeKivBitmap::PaintImageTo(target, destRect, srcRect, clipRect);
        return;
    }
    const TRect clip = Intersection(clipRect, destRect);
    if (clip.Width() <= 0 || clip.Height() <= 0)
        return;
    const TRect place = SnapshotPlace(destRect, srcRect);
    if (Intersection(clip, place) != clip)
        PaintBackgroundTo(target, clip, clip, clip);
    if (m_Snapshot->IsEmpty())
        return;
    TRect d = place, s{0, 0, place.Width(), place.Height()}, c = clip;
    if (TKivBitmap::ClipBlitRects(d, s, c, place.Width(), place.Height(), target->ImageWidth(),
                                  target->ImageHeight()))
        m_Snapshot->DrawTo(target, d, s, c);
}

void TPhotoViewPicture::PaintImageToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                       const TRect& clipRect) {
    if (!m_Frozen || !m_Snapshot) {
        TCrossFadeKivBitmap::PaintImageToDC(dc, destRect, srcRect, clipRect);
        return;
    }
    const TRect clip = Intersection(clipRect, destRect);
    if (clip.Width() <= 0 || clip.Height() <= 0)
        return;
    const TRect place = SnapshotPlace(destRect, srcRect);
    if (Intersection(clip, place) != clip)
        PaintBackgroundToDC(dc, clip, clip, clip);
    if (m_Snapshot->IsEmpty())
        return;
    TRect d = place, s{0, 0, place.Width(), place.Height()}, c = clip;
    if (TKivBitmap::ClipBlitRects(d, s, c, place.Width(), place.Height(), INT32_MAX / 2, INT32_MAX / 2))
        m_Snapshot->DrawToDC(dc, d, s, c);
}
