#pragma once
// Unit PhotoView: TPhotoView, the widget that shows one photo large, filling
// the browser's view image (embedded) or inside the border-less photo window.
// A header bar, the picture in the centre area and a footer bar; the bars'
// content follows the presentation (PC: window-like header and the remote
// control's hints; TV: a text header and a two-column footer). A video name
// switches the view to video mode, where the video footer replaces the hints.
//
// While the mouse rests the bars' timer and the cursor timer run on the
// attached control's TKivTimer; the application-wide message handler
// (Application().OnMessage) watches the process's mouse messages for
// activity. At most one view watches the mouse; the view that does gives the
// handler back before it is freed.
//
// The implementation is split by concern: PhotoView.cpp (life cycle, layout,
// bars and modes), PhotoView_Show.cpp (showing files, attachment, the
// picture's operations and events), PhotoView_Inactivity.cpp (the mouse
// watch, the timers and the cursor), PhotoView_Video.cpp (the video player:
// opening, progress and times, seeking, notices, kept playback),
// PhotoView_VideoBars.cpp (the bars over the moving picture) and
// PhotoView_Info.cpp (what the photo info panel asks of the view whose photo
// it shows).
//
// Ownership: the view owns its bars, lines, chrome widgets, picture, video
// footer and asset module. Thread: main thread, like every node.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Graphics/MusicDisplay.h"
#include "KivMediaCommunication/KivTimer.h"
#include "Photo/KivPhotoInfo/PhotoInfoViewHost.h"
#include "Photo/PhotoGUI/Video/VideoPlayer.h"
#include "Photo/PhotoGUI/View/PhotoViewChrome.h"
#include "Photo/PhotoGUI/View/PhotoViewPicture.h"
#include "Platform/Messaging/Messaging.h"

class TPhotoViewAssetsForm;
class TPcVideoFooter;
class TKivButton;
class TDoubleButton;
class TVideoPlayerEx;

// What the view shows.
enum class TPhotoViewMode : uint8_t { None = 0, Photo = 1, Video = 2 };
// Where the view is: 0 in the photo window, 1 embedded in the form, 2 with
// the bars kept off.
enum class TPhotoPanelMode : uint8_t { Window = 0, Embedded = 1, BarsOff = 2 };
// Whether ShowFile shows a name that is shown already.
enum class TShowForce : uint8_t { IfChanged, Always };

// Bar heights and the lines under and over them.
inline constexpr int32_t PhotoViewBarHeight = 43;
inline constexpr int32_t PhotoViewTallBarHeight = 71;
inline constexpr uint32_t PhotoViewLineColor = 0x616161;
// The first show after DeferNextShow waits this long, so the window is up
// before decoding starts.
inline constexpr int64_t PhotoViewDeferMs = 50;
inline constexpr int32_t PhotoViewFadeDuration = 1500;
// The bars slide over a video in this long after mouse activity in PC.
inline constexpr int32_t BarsSlideMs = 250;

class TPhotoView : public TPresentKivDarkenBitmap, public IPhotoInfoPhotoView {
public:
    // factory makes the picture's photo players (the library's when empty).
    explicit TPhotoView(TKivObjects* objects = nullptr, TPhotoPlayerFactory factory = {});
    ~TPhotoView() override;
    // Drops the layout subscription and the timer entries; shows the cursor.
    void BeforeDestruction() override;

    // ---- the view's own virtual operations ----
    // The picture's quality and snapshot: suspended, the photo is frozen.
    virtual void SetSuspended(bool value);
    // The video footer's trackbar (999 x position / duration, left alone
    // while the user drags) and its times; whole seconds.
    virtual void UpdateTrackbar(int64_t position, int64_t duration);
    virtual void UpdateTimes(int64_t position, int64_t duration);
    virtual void SetViewMode(uint8_t mode);
    virtual void SetPanelMode(uint8_t mode);
    // Makes the video player (on VideoEngineFactory); set-up makes it and
    // binds its events to the view's handlers.
    virtual TVideoPlayerEx* CreateVideoPlayer();
    virtual void SetupVideoPlayer();
    virtual void SetupPcHeader();
    virtual TPhotoViewHeader* CreatePcHeader();
    virtual void SetupTvHeader();
    virtual TTvHeader* CreateTvHeader();
    virtual void SetupButtonPanel();
    virtual TPhotoViewButtonPanel* CreateButtonPanel();
    virtual void SetupTvFooter();
    virtual TTvFooter* CreateTvFooter();
    virtual void SetupVideoFooter();
    virtual TPcVideoFooter* CreateVideoFooter();

    // ---- overrides ----
    void ChangePresent(bool value) override;
    void SetDarken(uint8_t value) override;
    void SetControl(TKivBitmapHost* value) override;
    void DoBoundsChanged(bool moved, bool resized) override;

    // ---- showing ----
    // The owner's request: nothing unless force or the name differs from the
    // shown one (exactly, apart from the photo folders' prefixes); deferred
    // PhotoViewDeferMs when DeferNextShow and attached. Always clears
    // DeferNextShow.
    void ShowFile(const std::string& fileName, TShowForce force = TShowForce::IfChanged);
    // Shows a photo (or switches to video mode for a video) at once.
    void ShowItem(const std::string& fileName);
    std::string GetCurrentFileName();
    void RequestViewMode(uint8_t mode);
    void RequestPanelMode(uint8_t mode);
    uint8_t ViewMode() const { return m_ViewMode; }
    uint8_t PanelMode() const { return m_PanelMode; }
    void SetEmbedded(bool value);
    bool IsEmbedded() const;
    // Header and footer bars visible; written back as "ShowInfo" in TV.
    void SetShowInfo(bool value);
    bool ShowInfo() const { return m_ShowInfo; }
    // The bars over a video (bar windows in PC, the status box in TV), or
    // without one the PC header's place and the cursor.
    void ShowBars(bool show);
    void SetBarsShown(bool value);
    void UpdateBars();
    void LayoutBarWindows();
    bool BarsShown() const { return m_BarsShown; }
    bool DeferPending() const;

    // ---- texts and settings ----
    void SetCaption(const std::string& text);
    void SetRightText(const std::string& text);
    void SetTitle(const std::string& text);
    void SetInfoText(const std::string& text);
    const std::string& InfoText() const { return m_InfoText; }
    void SetTransitions(bool value);
    bool Transitions() const { return m_Transitions; }
    void SetReadAheadCount(int32_t value);
    int32_t ReadAheadCount() const { return m_ReadAheadCount; }
    int32_t StatusbarTimeoutMs() const { return m_StatusbarTimeoutMs; }
    int32_t ErrorMessageTimeoutMs() const { return m_ErrorMessageTimeoutMs; }

    // ---- the picture ----
    void SetZoom(float value);
    float GetZoom();
    void RotateLeft();
    void RotateRight();
    // Direction 0 up, 1 down, 2 left, 3 right; by amount / (zoom - 1) above zoom 1.
    void Pan(uint8_t direction, float amount);
    bool IsPhotoShown() const;
    bool IsImageReady(TReadyNotice waiter);
    bool IsNoticePending() const;
    // The current photo drawn into dc's rectangle (0, 0, width, height).
    void DrawPhotoTo(Platform::Gdi::HDC dc, int32_t width, int32_t height);
    void Refresh();
    TPhotoViewPicture* GetPicture() const { return m_Picture; }

    // ---- the photo info panel (PhotoView_Info.cpp) ----
    TKivBitmap* InfoPhotoNode() override { return this; }
    void InfoShowFile(const std::string& fileName, TPhotoInfoShow show) override;
    void InfoShowNothing() override;
    std::string InfoCurrentFileName() override { return GetCurrentFileName(); }
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> InfoPhotoTagger() override;

    // ---- video ----
    TVideoPlayerEx* GetVideoPlayer() const { return m_VideoPlayer; }
    // UpdateTrackbar, then UpdateTimes, with the same whole seconds.
    void UpdateProgress(int64_t position, int64_t duration);
    // Codes 0-5 from the engine (0 cannot open, 1 stopped, others cannot
    // play) stay until replaced; 6 (cannot wind) and 7 (cannot play
    // backwards) vanish after ErrorMessageTimeoutMs.
    void ShowVideoNotice(int32_t code);
    bool NoticeTimerPending() const;
    // Keeps the playing video's name, position, state and rate and frees the
    // player; RestoreVideo opens it again where it was.
    void SaveVideo();
    void RestoreVideo();
    // Lays the video panel over the centre area; Attach also binds the video.
    void PlaceVideoPanel(bool attach);
    void ReplaceVideo() { PlaceVideoPanel(false); }
    // The trackbar's events (0..999), only while the video can seek.
    void TrackbarPress(TObject* sender, int32_t value);
    void TrackbarDrag(TObject* sender, int32_t value);
    void TrackbarRelease(TObject* sender, int32_t value);
    // The tick of the last trackbar seek, process-wide.
    static int64_t& LastSeekTick();
    // Makes the video player's engine (the FFmpeg one when empty).
    TVideoEngineFactory VideoEngineFactory;

    // ---- inactivity ----
    // Enable hides the cursor and installs the mouse watch; else both undone.
    void SetMouseWatch(bool enable);
    // PC presentation only: the platform's cursor show counter driven below 0
    // (Hide) or above it.
    void HideCursor(bool hide);
    bool HookInstalled() const { return m_HookInstalled; }
    int32_t LastMouseX() const { return m_LastMouseX; }
    int32_t LastMouseY() const { return m_LastMouseY; }
    bool CursorTimerPending() const;
    bool BarsTimerPending() const;
    // The view that watches the mouse, nullptr when none does.
    static TPhotoView* MouseWatcher();

    // ---- parts and buttons the owner binds ----
    TKivDarkenBitmap* HeaderBar() const { return m_HeaderBar; }
    TKivDarkenBitmap* FooterBar() const { return m_FooterBar; }
    TKivBitmap* CentreArea() const { return m_CentreArea; }
    TKivBitmap* HeaderLine() const { return m_HeaderLine; }
    TKivBitmap* FooterLine() const { return m_FooterLine; }
    TPhotoViewHeader* PcHeader() const { return m_PcHeader; }
    TPhotoViewButtonPanel* ButtonPanel() const { return m_ButtonPanel; }
    TTvHeader* TvHeader() const { return m_TvHeader; }
    TTvFooter* TvFooter() const { return m_TvFooter; }
    TPcVideoFooter* VideoFooter() const { return m_Footer; }
    TPhotoViewAssetsForm* Assets() const { return m_Assets.get(); }
    TKivButton* WindowButton() const;
    TKivButton* CloseButton() const;
    TDoubleButton* UpDownButton() const;
    TDoubleButton* LeftRightButton() const;
    TDoubleButton* MinusPlusButton() const;
    TKivButton* FirstDotButton() const;
    TKivButton* SecondDotButton() const;
    TDoubleButton* VideoUpDownButton() const;
    TKivButton* VideoDotButton() const;

    // ---- events, re-fired from the picture with the view as Sender ----
    TNotifyEvent OnRotated;
    TNotifyEvent OnLoaded;
    TNotifyEvent OnPlayerNotice;
    TNotifyEvent OnAlreadyShown;
    TNotifyEvent OnVideoEnded;
    TNotifyEvent OnVideoStarted;
    TNotifyEvent OnLoadFailed;
    TMethod<void(TObject* sender, const std::string& fileName)> OnFileSaved;
    TNotifyEvent OnModeChanged;
    TMethod<void()> OnReadAheadStep;
    TMethod<void()> OnReady0;
    TMethod<void()> OnReady1;
    TMethod<void()> OnReady2;
    TMethod<void()> OnLoadedNotify;
    // Whether a slideshow runs and is not paused; asked before the cursor hides.
    std::function<bool()> SlideshowQuery;

    // The next ShowFile is carried out PhotoViewDeferMs later.
    bool DeferNextShow = false;
    // The next ShowItem of a photo does not load it (the slideshow does).
    bool SkipPhotoLoad = false;
    // Saved video playback; cleared when another name is shown.
    std::string SavedFileName;
    int32_t SavedPosition = 0;
    uint8_t SavedPlayState = 0;
    double SavedRate = 1.0;

private:
    // The picture's events.
    void PictureRotated(TObject*);
    void PictureLoaded(TObject*);
    void PicturePlayerNotice(TObject*);
    void PictureLoadFailed(TObject*);
    void PictureAlreadyShown(TObject*);
    void PictureFileSaved(TObject*, const std::string& fileName);
    void PictureReadAheadStep();
    void PictureReady0();
    void PictureReady1();
    void PictureReady2();
    void PictureLoadedNotify();
    void CreatePicture();
    // The player's events.
    void VideoPlaying(TObject*);
    void VideoOpened(TObject*);
    void VideoProgress(TObject*);
    void VideoEnded(TObject*);
    void VideoStarted(TObject*);
    void VideoStateText(TObject*, const std::string& text);
    void VideoRestored(TObject*);
    void VideoFailed(TObject*, int32_t code);
    void VideoOverlaysRemoved(TObject*);
    void NoticeTimeout(TObject*, int64_t, intptr_t);
    void FreeVideoPlayer();
    void OpenVideo(const std::string& fileName);
    void ResetFooterForOpen();
    void BindTrackbarEvents();
    void UpdateVideoBarsTv();
    void UpdateVideoBarsPc();
    void BarWindowMouseInside(TObject*, TKivBitmap*);
    void BarWindowMouseOutside(TObject*, TKivBitmap*);
    void BarWindowMouseMove(TObject*, TShiftState, int32_t, int32_t);
    void CancelBarsTimer();
    TKivBitmap* ControlRoot() const;
    void BindPictureEvents();

    void ApplyShowInfo();
    void ClearSavedPlayback();
    void PutIn(TKivBitmap* child, TKivBitmap* parent);
    void Detach(TKivBitmap* child);
    void StoreNoDragRect();
    void FooterMoved(TObject*) { StoreNoDragRect(); }
    void Suspend(void* data, bool changing);

    // Deferred show and the inactivity timers on the control's TKivTimer.
    TKivTimer* ControlTimer() const;
    void DeferredShow(TObject*, int64_t, intptr_t);
    void CursorTimeout(TObject*, int64_t, intptr_t);
    void BarsTimeout(TObject*, int64_t, intptr_t);
    void CancelTimers();
    void RestartCursorTimer();
    void InstallMouseHook();
    void RemoveMouseHook();
    void MouseMessage(Platform::TMessage& message, bool& handled);
    bool SlideshowRunning() const;

    TPhotoPlayerFactory m_Factory;
    TKivDarkenBitmap* m_HeaderBar = nullptr;  // owned, as every part below
    TKivDarkenBitmap* m_FooterBar = nullptr;
    TKivBitmap* m_HeaderShade = nullptr;
    TKivBitmap* m_FooterShade = nullptr;
    TKivBitmap* m_LeftColumn = nullptr;
    TKivBitmap* m_RightColumn = nullptr;
    TKivBitmap* m_CentreArea = nullptr;
    TKivBitmap* m_HeaderLine = nullptr;
    TKivBitmap* m_FooterLine = nullptr;
    TPhotoViewPicture* m_Picture = nullptr;
    TPhotoViewButtonPanel* m_ButtonPanel = nullptr;
    TPhotoViewHeader* m_PcHeader = nullptr;
    TTvHeader* m_TvHeader = nullptr;
    TTvFooter* m_TvFooter = nullptr;
    TPcVideoFooter* m_Footer = nullptr;
    TVideoPlayerEx* m_VideoPlayer = nullptr;  // owned; in video mode only
    int32_t m_StatusbarTimeoutMs = 0;
    int32_t m_ErrorMessageTimeoutMs = 0;
    bool m_BarsShown = false;
    bool m_Transitions = false;
    std::string m_InfoText;
    std::unique_ptr<TPhotoViewAssetsForm> m_Assets;
    bool m_ShowInfo = false;
    uint8_t m_ViewMode = 0;
    uint8_t m_PanelMode = 1;
    int32_t m_LastMouseX = -1;
    int32_t m_LastMouseY = -1;
    bool m_HookInstalled = false;
    TMethod<void(Platform::TMessage& message, bool& handled)> m_PreviousOnMessage;
    std::string m_PendingFileName;
    int32_t m_ReadAheadCount = 0;
    // The timers' entries and the layout subscription belong to this list.
    TKivObjects* m_Entries = nullptr;
    bool m_Destroying = false;
};
