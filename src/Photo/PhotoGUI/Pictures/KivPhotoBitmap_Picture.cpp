// The picture: showing, zoom, panning, turns, darkening and the owner's notices.
#include <cmath>
#include <utility>

#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"
#include "Photo/PhotoGUI/Transcode/TranscodeDatabase.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Text/TextUtils.h"

using namespace Platform::Imaging;

namespace {

constexpr float MinZoomLevel = 1.0f;
constexpr float MaxZoomLevel = 20.0f;
constexpr int32_t NoticePlayer = 2147483647;
constexpr int32_t NoticeLibrary = 4096;
constexpr int32_t NoticeRepaint = 64;
// Zooming in to this level loads a transcoded image's source photo.
constexpr float FullImageZoomLevel = 5.0f;

}  // namespace

bool RotationOfDescription(const std::string& description, int32_t& rotation) {
    rotation = 0;
    if (description.empty())
        return false;
    const char last = description.back();
    if (last < '0' || last > '3')
        return false;
    rotation = last - '0';
    return true;
}

float ZoomScaleOfLevel(float level) {
    // nearbyint rounds halves to even in the default rounding mode.
    const float n = std::nearbyint(level);
    return float(std::pow(std::sqrt(2.0), double(n) - 1.0));
}

float ZoomLevelOfScale(float scale) {
    return scale >= 1.0f ? 2.0f * std::log2(scale) + 1.0f : scale;
}

TKivPhotoBitmap::TKivPhotoBitmap(TKivObjects* objects, TPhotoPlayerFactory factory)
    : TKivBitmap(objects), m_Factory(std::move(factory)) {
    SetTransparent(true);
    // Invalidations go to the parent, which composes the picture with its siblings.
    AsyncPaint = false;
    SetStorage(0);
    SetSizeMode(smImageFollowsBounds);
    auto host = std::make_unique<TPhotoPlayerHost>(m_Factory);
    if (host->GetPlayer().SetMode(1) != PhotoOk)
        throw Exception("The photo player refused its mode");
    m_Tagger = CreateKivPhototagger();
    m_Transcoder = std::make_unique<TKivTranscoder>();
    m_SaveCallback = std::make_shared<TKivPhotoTagger2Callback>();
    m_SaveCallback->OnProgress = [this](TKivPhotoTagger2Callback& sender, int32_t code,
                                        const std::string& fileName) {
        SaveProgress(sender, code, fileName);
    };
    m_ReadAheadTimer.OnTimer = [this] { ReadAheadTick(); };
    m_RetryTimer.OnTimer = [this] { RetryTick(); };
    m_Entries.push_back(std::make_unique<TCachedKivPhoto>(std::string(), std::move(host)));
    m_InitialEntry = m_Entries.front().get();
    GiveHooks(*m_InitialEntry);
    UseHost(m_InitialEntry->Host());
    ReleaseDisplayedFile();
}

TKivPhotoBitmap::~TKivPhotoBitmap() {
    // The write outlives the picture: the default callback takes its report.
    if (!IsTVMode())
        SavePendingPlayer(&Player());
    m_PlayerHost->OnEvent = nullptr;
    if (m_FullPlayerHost)
        m_FullPlayerHost->OnEvent = nullptr;
    // Harmless after the write above: a tagger writes only what changed.
    if (auto tagger = Player().GetTagger()) {
        tagger->SetCallback(DefaultTaggerCallback());
        tagger->Save();
    }
    m_ReadAheadTimer.Stop();
    m_RetryTimer.Stop();
    m_SaveCallback->OnProgress = nullptr;
    m_Tagger->Close();
    // Entries carry out their own pending writes while the picture's members
    // still stand; the reports go to the default callback now.
    m_Entries.clear();
}

std::string TKivPhotoBitmap::GetFileName() {
    std::string path;
    if (Player().GetFileName(path) != PhotoOk)
        return std::string();
    return path;
}

uint8_t TKivPhotoBitmap::GetRotation() {
    int32_t value = 0;
    if (Player().GetRotation(value) != PhotoOk || value < 0 || value > 3)
        return 0;
    return uint8_t(value);
}

void TKivPhotoBitmap::SetRotation(uint8_t value) {
    Player().SetRotation(value <= 3 ? value : 0);
    if (m_Loading)
        m_RotatedWhileLoading = true;
}

float TKivPhotoBitmap::GetZoomLevel() {
    float scale = 1.0f;
    Player().GetZoom(scale);
    return ZoomLevelOfScale(scale);
}

void TKivPhotoBitmap::SetZoomLevel(float level) {
    if (IsTVMode() && !Trim(GetFileName()).empty() && m_FullImageReady)
        SwapPlayers();
    if (level < MinZoomLevel || level > MaxZoomLevel)
        return;
    m_ZoomScale = ZoomScaleOfLevel(level);
    Player().SetZoom(m_ZoomScale);
}

TPhotoPosition TKivPhotoBitmap::GetPosition() {
    TPhotoPosition position;
    Player().GetPosition(position);
    return position;
}

void TKivPhotoBitmap::SetPosition(const TPhotoPosition& position) {
    Player().SetPosition(position.X, position.Y);
}

void TKivPhotoBitmap::SetHighQuality(bool value) {
    m_HighQuality = value;
    m_RenderQuality = value ? PhotoQualityBilinear : PhotoQualityNearest;
    Invalidate();
}

void TKivPhotoBitmap::SetDarken(uint8_t value) {
    if (value == m_Darken)
        return;
    m_Darken = value;
    RenderImage();
}

std::shared_ptr<IKivPhototagger2> TKivPhotoBitmap::GetPlayerTagger() {
    return Player().GetTagger();
}

void TKivPhotoBitmap::RenderImage() {
    Player().Render(GetDC(), 0, 0, ImageWidth(), ImageHeight(), m_RenderQuality, 0, 0, 0);
    if (m_Darken != 0)
        FillRect(TRect{0, 0, ImageWidth(), ImageHeight()}, uint32_t(255 - m_Darken) << 24);
    Invalidate();
}

void TKivPhotoBitmap::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (resized)
        RenderImage();
}

void TKivPhotoBitmap::ShowPhoto(const std::string& fileName) {
    m_FullImageReady = false;
    m_FullImageWanted = false;
    std::string path = fileName;
    if (IsTVMode() && !Trim(fileName).empty()) {
        path = MapDevicePath(fileName);
        uint32_t width = 0, height = 0;
        if (IsTranscodableExt(PhotoFileExt(fileName)) &&
            !m_Transcoder->NeedsTranscode(fileName, width, height))
            path = fileName;
        m_FullImageWanted = true;
    }
    const std::string shown = GetFileName();
    // Exact apart from the photo folders' prefixes: on Linux "A.jpg" is not "a.jpg".
    if (!SamePhotoPath(shown, path) && !SamePhotoPath(shown, fileName)) {
        UserRotated = false;
        LoadFile(path);
    } else if (OnAlreadyShown) {
        OnAlreadyShown(nullptr);
    }
}

void TKivPhotoBitmap::LoadFile(const std::string& fileName) {
    ReleaseDisplayedFile();
    m_Loading = true;
    m_ShownFileName = GetFileName();
    const int32_t rotation = GetRotation();
    if (!m_SuppressSave && !m_Unloaded) {
        if (ReadAheadActive()) {
            SaveRotationCached(rotation);
        } else if (IsTVMode()) {
            SaveRotationTV(rotation);
            m_RotatedWhileLoading = false;
        } else {
            SaveRotationViaPlayer(Player());
            Player().Close();
            m_Tagger->Close();
            m_RotatedWhileLoading = false;
        }
    }
    m_SuppressSave = false;
    m_Unloaded = false;
    DropOwnPlayer();
    const std::string path = IsTranscodedImagePath(fileName) ? MapDevicePath(fileName) : fileName;
    if (!fileName.empty() && (IsTVMode() || KivFileExists(path))) {
        LoadFromCache(fileName);
    } else {
        Player().Close();
        m_Tagger->Close();
        RenderImage();
    }
}

void TKivPhotoBitmap::UnloadFile() {
    m_Unloaded = true;
    ReleaseDisplayedFile();
    if (IsTVMode()) {
        m_ShownFileName = GetFileName();
        SaveRotationCached(GetRotation());
        ReleaseCacheEntry(m_ShownFileName);
    } else {
        SaveRotationViaPlayer(Player());
        Player().Close();
        m_Tagger->Close();
    }
    if (m_OwnHost) {
        SaveRotationViaPlayer(m_OwnHost->GetPlayer());
        m_OwnHost->GetPlayer().Close();
        m_Tagger->Close();
        DropOwnPlayer();
    }
    if (ReadAheadActive()) {
        const int32_t first = AllocateCacheEntry();
        CacheEntry(size_t(first)).Player().Close();
        AllocateCacheEntry();
    } else {
        Player().Close();
        m_Tagger->Close();
    }
}

bool TKivPhotoBitmap::SaveRotationViaPlayer(IKivPhotoplayer& player) {
    return SaveRotationOfPlayer(player, m_SaveCallback);
}

void TKivPhotoBitmap::SaveProgress(TKivPhotoTagger2Callback&, int32_t code, const std::string& fileName) {
    if (code == SaveProgressDone && OnFileSaved && !IsTranscodedImagePath(fileName))
        OnFileSaved(this, fileName);
    RemovePendingSave(fileName);
}

void TKivPhotoBitmap::PlayerEvent(TPhotoPlayerHost&, int32_t code) {
    switch (code) {
        case PhotoNoticeDecoded: {
            if (m_CurrentEntryIndex >= 0 && size_t(m_CurrentEntryIndex) < m_Entries.size())
                m_Entries[size_t(m_CurrentEntryIndex)]->Decoded = true;
            PhotoReady();
            if (m_ReadyArmed[0] && OnReady0) {
                m_ReadyArmed[0] = false;
                OnReady0();
            }
            if (m_ReadyArmed[1] && OnReady1) {
                m_ReadyArmed[1] = m_ReadyArmed[2] = false;
                OnReady1();
            }
            if (m_ReadyArmed[2] && OnReady2) {
                m_ReadyArmed[1] = m_ReadyArmed[2] = false;
                OnReady2();
            }
            StartReadAhead();
            break;
        }
        case NoticePlayer:
            if (OnPlayerNotice)
                OnPlayerNotice(this);
            break;
        case PhotoNoticeRotated:
            RotationApplied();
            break;
        case PhotoNoticeFailed:
            m_ReadAheadStopped = true;
            m_ReadAheadTimer.Stop();
            if (OnLoadFailed)
                OnLoadFailed(this);
            break;
        case PhotoNoticeZoomed:
            RepaintImage();
            // The rounded level: a float read back from the scale is never exactly 5.
            if (std::nearbyint(GetZoomLevel()) == FullImageZoomLevel)
                StartFullImageLoad();
            break;
        case PhotoNoticeRedraw:
        case NoticeRepaint:
            RepaintImage();
            break;
        case NoticeLibrary:
            DoPlayerNotice();
            break;
        default:
            break;
    }
}

void TKivPhotoBitmap::PhotoReady() {
    m_Loading = false;
    RenderImage();
    if (OnLoaded)
        OnLoaded(this);
    if (OnLoadedNotify)
        OnLoadedNotify();
    if (m_RotatedWhileLoading) {
        m_RotatedWhileLoading = false;
        if (OnRotated)
            OnRotated(this);
    }
    if (OnLoadedNotify)
        OnLoadedNotify();
}

void TKivPhotoBitmap::RotationApplied() {
    RenderImage();
    if (OnRotated)
        OnRotated(this);
}

void TKivPhotoBitmap::DoPlayerNotice() {
    if (OnPlayerNotice)
        OnPlayerNotice(this);
}

bool TKivPhotoBitmap::IsReadyOrNotify(TReadyNotice kind) {
    const bool ready = m_Entries.empty() || m_CurrentEntryIndex < 0 ||
                       size_t(m_CurrentEntryIndex) >= m_Entries.size() ||
                       m_Entries[size_t(m_CurrentEntryIndex)]->Decoded;
    m_ReadyArmed[size_t(kind)] = !ready;
    return ready;
}

void TKivPhotoBitmap::DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    m_Dragging = button == mbRight;
    if (m_Dragging && GetZoomLevel() > 1.0f) {
        m_LastMouseX = x;
        m_LastMouseY = y;
        m_DragPosition = GetPosition();
    }
    TKivBitmap::DoMouseDown(button, shift, x, y);
}

void TKivPhotoBitmap::DoMouseMove(TShiftState shift, int32_t x, int32_t y) {
    m_Dragging = (shift & ssRight) != 0;
    const float level = GetZoomLevel();
    if (m_Dragging && level > 1.0f) {
        const Platform::Gdi::RECT rect{0, 0, ImageWidth(), ImageHeight()};
        int32_t fittedWidth = 0, fittedHeight = 0;
        Player().GetFittedSize(&rect, fittedWidth, fittedHeight, 0);
        const float width = std::nearbyint(level * float(fittedWidth));
        const float height = std::nearbyint(level * float(fittedHeight));
        // No picture size yet: nothing to pan over.
        if (width > 0 && height > 0) {
            const float dx = float(x - m_LastMouseX) / width;
            const float dy = float(y - m_LastMouseY) / height;
            Player().SetPosition(m_DragPosition.X - dx, m_DragPosition.Y - dy);
            m_LastMouseX = x;
            m_LastMouseY = y;
            m_DragPosition = GetPosition();
            RenderImage();
            Update();
        }
    }
    TKivBitmap::DoMouseMove(shift, x, y);
}

void TKivPhotoBitmap::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    m_Dragging = false;
    TKivBitmap::DoMouseUp(button, shift, x, y);
}

void TKivPhotoBitmap::DoCaptureRelease(TKivBitmap* next) {
    m_Dragging = false;
    TKivBitmap::DoCaptureRelease(next);
}
