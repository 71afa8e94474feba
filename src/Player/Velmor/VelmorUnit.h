#pragma once
// Unit VelmorUnit: TVelmor, KivPlayer's on-screen remote control. A strip
// docked at the right (or left) screen edge, drawn in the main form's window,
// hidden but for one column at the edge; it slides in when the pointer pushes
// against the edge (or the triangle tab is clicked) and out when the pointer
// leaves it. Its content is a stack of panel objects (keys, gaps, the display)
// arranged in pages that turn like a prism; the keys go to the active source
// through the source list or to "System".
//
// Geometry, for w the view width of the empty source key (68 with the shipped
// artwork): PanelWidth = w / sin 60 deg rounded, Margin = (PanelWidth - w) div
// 2, the window w + Margin wide and PanelHeight = max(600, screen height)
// high. The window region is one column while hidden.
//
// Slides, page turns and the display's roll block the main thread and wait on
// Platform::Clock with their fixed timings (20 ms slide steps, 40 ms turn
// frames, 6 ms roll steps), so tests run them on the fake clock.
//
// Settings (player values): "VelmorBorder" (string, 32), "VelmorDelay"
// (string, the extra pushes, 1), "StayVelmor" and "ShinkDesktop" (Booleans),
// "GuideInstalled" (32-bit, non-zero: the guide key is shown), "VelmorWebAddress"
// (string, the maker's web page the logo key opens; none: the key does
// nothing), "DontCallupDisplayChange" (the display check switched off).
//
// Files: VelmorUnit.cpp (creation, docking, sliding, edge push, mouse,
// painting, the turn driver, start and shut-down), VelmorUnit_Pages.cpp (keys,
// sections, pages and their turns), VelmorUnit_Keys.cpp (what the keys do),
// VelmorUnit_Display.cpp (the display line and the volume text).
//
// Thread: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/FormKit.h"
#include "Graphics/TriangleFormUnit.h"
#include "Platform/Classes/Component.h"
#include "Platform/Windowing/Windowing.h"
#include "Player/Panel/ButtonAsset.h"
#include "Player/Panel/SourceAsset.h"
#include "Player/Sources/SourceTimer.h"
#include "Player/Sources/Sources.h"

class TKivIpc;
class TVelmorIpc;
class TTransparentForm;
class TErrorForm;
class TChangeDisplayForm;
class TForm;

// What the panel needs of the main form, an application bar.
class IVelmorHost {
public:
    virtual ~IVelmorHost() = default;
    // The main form's window: the panel draws into it and moves it.
    virtual Platform::Windowing::TWindow& PanelWindow() = 0;
    // The main form as owner of dialogs; may be nullptr.
    virtual TForm* HostForm() = 0;
    virtual TKivIpc* Bus() = 0;
    // The node "Velmor"; may be nullptr.
    virtual TVelmorIpc* Node() = 0;
    // True when another window than the panel's own holds an auto-hide bar at
    // edge 0 (left) or 1 (right).
    virtual bool EdgeTaken(int edge) = 0;
    virtual void SetBarFloating(bool floating) = 0;
    // The strip reserved for good (the desktop shrinks): dock sizes.
    virtual void ReserveStrip(int32_t dockSize, int32_t maxDockSize) = 0;
    virtual void SetPollTimer(bool enabled) = 0;
    // Another application runs full screen.
    virtual bool FullScreenApplication() = 0;
    virtual void BringToForeground() = 0;
    // Gives the foreground back to the window that had it.
    virtual void RestoreForeground() = 0;
    // The window RestoreForeground gives the foreground back to.
    virtual void SetGiveBackWindow(Platform::Windowing::TDesktopWindow window) = 0;
    virtual Platform::Windowing::TDesktopWindow GiveBackWindow() = 0;
    virtual void PostRestack() = 0;
    virtual void CloseMainForm() = 0;
    virtual void ShowMessage(TMessageBoxKind kind, const std::string& text) = 0;
};

class TVelmor : public TComponent, public ISourcesPanel {
public:
    // The panel's message to the main form: wParam 1 selects page lParam,
    // wParam 2 starts the panel.
    static constexpr uint32_t PanelMessage = 3025;
    static constexpr uint64_t StartHoldMs = 3000;
    static constexpr uint64_t PushWindowMs = 3000;
    static constexpr int32_t PushMaxRise = 5;
    static constexpr uint32_t SlideStepMs = 20;
    static constexpr uint32_t TurnFrameMs = 40;
    static constexpr int32_t TurnSteps = 20;
    static constexpr uint64_t StandbyHoldMs = 1500;
    static constexpr uint32_t VolumeRepeatMs = 125;
    static constexpr uint32_t DisplayReturnMs = 3000;
    static constexpr uint32_t RollStepMs = 6;
    // The routed point of a mouse-up that releases every pressed key.
    static constexpr int32_t Nowhere = 65535;

    struct TSwitches {
        bool HiddenStart = false;
        bool StartNetMusic = false;
        bool RegisterMedia = false;
    };
    // From the words of the command line ("HIDDEN", "/DODIVEZIVU", "REGISTERMEDIA").
    static TSwitches ReadSwitches(const std::vector<std::string>& words);

    // assets outlive the panel.
    TVelmor(IVelmorHost& host, TPanelAssets& assets, const TSwitches& switches);
    ~TVelmor() override;
    static TVelmor* Instance();

    // ---- frame ----
    void LoadSettings();
    void Dock(int edge);
    void Layout();
    void SetWindowRegion(int32_t x, int32_t y, int32_t width, int32_t height);
    enum class TForce { No, Yes };
    enum class TShow { No, Yes };
    void Slide(TForce force, TShow forceShow, TAnimate animate);
    void SlideAuto(TForce force, TShow forceShow) { Slide(force, forceShow, TAnimate::Yes); }
    void HandleEdgePush(int32_t x);
    void ShowTriangleAtPointer();
    void Paint();
    void Invalidate();
    void Render();
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void MouseMove(TShiftState shift, int32_t x, int32_t y);
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void Click();
    void PostMode(int mode);
    void HandlePanelMessage(uintptr_t wParam, intptr_t lParam);
    void EndPendingDrag();
    void AnimateRotations();
    void ReplaceWithRotation(TKivDib* item, TKivDib* replacement, int direction) override;
    void BeginDrag(TPaletteAsset* item) override;
    void EndDrag();
    int32_t ItemTop(const TKivDib* item);
    int32_t ItemBottom(const TKivDib* item);
    void SetGuideState(bool open);
    void Start();
    // The main form's shut-down.
    void ShutDown();
    void TriangleClick(TObject* sender);
    void TriangleLeave(TObject* sender);
    void TriangleShown(TObject* sender);

    // ---- pages (VelmorUnit_Pages.cpp) ----
    void SelectPage(int page) override;
    void ActiveSourceChanged(TObject* sender);
    // The static stack of a page for the active source.
    void BuildPage(int page, TKivDibList& stack);
    // The same for another source (nullptr: none).
    void BuildPageFor(int page, TSource* source, TKivDibList& stack);

    // ---- display (VelmorUnit_Display.cpp) ----
    enum class TScroll { No, Yes };
    enum class TRoll { Up, Down };
    void ChangeStatus(const std::string& value, TScroll scroll, TRoll roll);
    void ShowVolume() override;
    void DisplayTimerTick(TObject* sender);
    // The volume text of a sound record; empty for "nothing to show".
    static std::string VolumeText(int32_t volume);

    // ---- ISourcesPanel ----
    void Repaint() override { Invalidate(); }
    int GetPage() const override { return m_Mode; }
    void RebuildPalette() override;
    void ShowDisplayText(const std::string& text) override { ChangeStatus(text, TScroll::No, TRoll::Up); }
    void ClearDisplay() override { ChangeStatus("", TScroll::No, TRoll::Up); }
    void PostStartMessage() override;
    void PublishGUI() override;
    bool GetKeyActive(TSourcesKey key) override;
    void SetKeyActive(TSourcesKey key, bool value) override;
    void HideMuteArrows() override;
    TPaletteGeometry PaletteGeometry() override;
    Platform::Gdi::RECT DragClip() override;

    // ---- state for the main form and tests ----
    TSources* Sources() const { return m_Sources.get(); }
    TTriangleForm* Triangle() const { return m_Triangle; }
    TTransparentForm* Transparent() const { return m_Transparent; }
    TErrorForm* ErrorForm() const { return m_ErrorForm; }
    TChangeDisplayForm* DisplayCheck() const { return m_DisplayCheck; }
    const TKivDibList& Items() const { return m_Items; }
    TKivDibBitmap& BackBuffer() { return m_BackBuffer; }
    TKivDibBitmap& Background() { return m_Background; }
    TKivDib& DisplayBox() { return *m_DisplayBox; }
    TKivDib& DisplayBitmap() { return m_DisplayBitmap; }
    int32_t GetBorderWidth() const { return m_BorderWidth; }
    int32_t GetPushCount() const { return m_PushCount; }
    void SetPushCount(int32_t value) { m_PushCount = value; }
    bool GetHold() const { return m_Hold; }
    bool GetShrinkDesktop() const { return m_ShrinkDesktop; }
    int GetEdge() const { return m_Edge; }
    bool GetFloating() const { return m_Floating; }
    int32_t GetContentWidth() const { return m_ContentWidth; }
    int32_t GetPanelWidth() const { return m_PanelWidth; }
    int32_t GetMargin() const { return m_Margin; }
    int32_t GetContentLeft() const { return m_ContentLeft; }
    int32_t GetOuterMargin() const { return m_OuterMargin; }
    int32_t GetPanelHeight() const { return m_PanelHeight; }
    int32_t GetWindowLeft() const { return m_WindowLeft; }
    bool GetStarted() const { return m_Started; }
    bool GetShown() const { return m_Shown; }
    bool GetGuideOpen() const { return m_GuideOpen; }
    const std::string& GetStatus() const { return m_Status; }
    // Hidden content columns after each step of the last slide.
    const std::vector<int32_t>& SlideSteps() const { return m_SlideSteps; }
    // How many turn frames were drawn since creation.
    int TurnFrames() const { return m_TurnFrames; }
    // The direction of every prism made for a page turn since creation.
    const std::vector<int>& TurnDirections() const { return m_TurnDirections; }
    // How many roll steps were drawn since creation.
    int RollSteps() const { return m_RollSteps; }
    // The last roll: its window column and width.
    int32_t LastRollX() const { return m_LastRollX; }
    int32_t LastRollWidth() const { return m_LastRollWidth; }

    // The keys (VelmorUnit_Pages.cpp builds them).
    struct TKeys {
        std::unique_ptr<TButtonAsset> Logo, Standby, Setup, Guide, Stop, VolUp, VolDown, Language, SourcesKey,
            Exit, Record, Info, Av, Sound, Config, Hold, Random, Scan;
        std::unique_ptr<TKivDib> Separator;
        std::unique_ptr<TSourceAsset> Mute, MuteHP;
        TSourceAsset* CurrentMute = nullptr;
        std::unique_ptr<TGroupButtonAsset> PadTop, PadBottom, PadLeft, PadRight, PadStop, PadLeftUp,
            PadLeftDown, PadRightUp, PadRightDown;
        std::unique_ptr<TKivDibHGroup> UpperRow, MiddleRow, LowerRow;
        bool PadTopCropped = false;
        std::unique_ptr<TKivDibEmpty> Gap3, Gap10, Gap60, Gap16, PaletteGap10, PaletteGap3, PaletteFiller,
            Blank, HoldGap, BottomFiller, BlankPage;
    };
    TKeys& Keys() { return m_Keys; }

private:
    // VelmorUnit.cpp
    void TakeBackground(bool wholeWindow);
    bool RouteMouse(int kind, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void CopyBand(int32_t top, int32_t height);
    void MoveWindowStep(int32_t hidden, Platform::Gdi::HDC source);
    void ResetPush() { m_PushesLeft = -1; }
    void WaitUntil(uint64_t tick);

    // VelmorUnit_Pages.cpp
    void BuildKeys();
    void BindKeys();
    void LogoSection(TKivDibList& stack);
    void SourceColumn(TKivDibList& stack, bool palette);
    void DisplaySection(TKivDibList& stack);
    void PadSection(TKivDibList& stack);
    void RecordSection(TKivDibList& stack, TSource* source);
    void VolumeSection(TKivDibList& stack);
    void InfoSection(TKivDibList& stack, TSource* source);
    void MainMenuSection(TKivDibList& stack, TSource* source);
    void SourceMenuSection(TKivDibList& stack, TSource* source);
    void FunctionSection(TKivDibList& stack, TSource* source);
    void PaletteList(TKivDibList& stack, int32_t height);
    void Bottom(TKivDibList& stack);
    int32_t StackHeight(const TKivDibList& stack) const;
    void LowerPart(TKivDibList& stack, int page, TSource* source, TSource* functionSource);
    void UpperPart(TKivDibList& stack, bool palette);
    int32_t PaletteListHeight(TSource* active);
    // Runs a turn: the stack with the rotators in place, then the static page.
    void Turn(TKivDibList& during, int page);
    TKivDibRotate* MakeRotator(const TKivDibList& from, const TKivDibList& to, int direction);
    void EnterPage(int oldMode);
    void LeavePage(int newMode);
    static int32_t RecordFlagsOf(TSource* source);
    static int32_t InfoFlagsOf(TSource* source);
    static int32_t FunctionFlagsOf(TSource* source);

    // VelmorUnit_Keys.cpp
    void KeyClick(TObject* sender);
    void StandbyPress(TObject* sender, TMouseButton button, int32_t x, int32_t y, TShiftState shift);
    void StandbyClick(TObject* sender);
    void VolumePress(TObject* sender, TMouseButton button, int32_t x, int32_t y, TShiftState shift);
    void VolumeClick(TObject* sender);
    void VolumeRepeat(TObject* sender);
    void MuteClick(TObject* sender);
    void MuteLeftClick(TObject* sender);
    void MuteRightClick(TObject* sender);
    void SwapMute(int direction);
    void HoldClick(TObject* sender);
    void GuideClick(TObject* sender);
    void LogoClick(TObject* sender);
    void ConfigClick(TObject* sender);

    IVelmorHost& m_Host;
    TPanelAssets& m_Assets;
    TSwitches m_Switches;
    int32_t m_BorderWidth = 32;
    int32_t m_PushCount = 1;
    bool m_Hold = false;
    bool m_ShrinkDesktop = false;
    int m_Edge = 1;
    bool m_Floating = false;
    int32_t m_ContentWidth = 0;
    int32_t m_PanelWidth = 0;
    int32_t m_Margin = 0;
    int32_t m_ContentLeft = 0;
    int32_t m_OuterMargin = 0;
    int32_t m_PanelHeight = 600;
    int32_t m_HiddenWidth = 1;
    int32_t m_WindowLeft = 0;
    int32_t m_WindowTop = 0;
    int32_t m_ScreenWidth = 0;
    bool m_Started = false;
    bool m_Shown = false;
    bool m_ForceHide = false;
    uint64_t m_NoHideUntil = 0;
    uint64_t m_PushStart = 0;
    int32_t m_PushX = 0;
    int32_t m_PushY = 0;
    int32_t m_PushesLeft = -1;  // -1: no push counted
    bool m_BackgroundStale = false;
    bool m_GuideOpen = false;
    bool m_MenuRefresh = false;
    int m_Mode = 0;
    std::string m_Status;
    TSource* m_LastActive = nullptr;
    TSource* m_MenuPrevious = nullptr;  // whose function keys page 3 showed

    TKivDibList m_Items;
    TKivDibBitmap m_BackBuffer;
    TKivDibBitmap m_Background;
    TKivDib m_DisplayBitmap;          // the text's two halves, as wide as the display's view
    TKivDib* m_DisplayBox = nullptr;  // a container image's copy in m_DisplayImage
    std::unique_ptr<TKivDib> m_DisplayImage;
    int32_t m_GlyphWidth = 9;
    int32_t m_GlyphHeight = 18;
    std::unique_ptr<TKivDib> m_DragImage;
    Platform::Windowing::POINT m_DragPoint{};
    TKeys m_Keys;
    std::vector<std::unique_ptr<TKivDib>> m_TurnObjects;  // groups and rotators of the running turn
    uint64_t m_StandbyPressed = 0;
    bool m_VolumeRepeated = false;
    int32_t m_LastVolume = 0;
    std::vector<int32_t> m_SlideSteps;
    int m_TurnFrames = 0;
    std::vector<int> m_TurnDirections;
    int m_RollSteps = 0;
    int32_t m_LastRollX = 0;
    int32_t m_LastRollWidth = 0;

    std::unique_ptr<TSources> m_Sources;
    TTriangleForm* m_Triangle = nullptr;        // owned as a component
    TTransparentForm* m_Transparent = nullptr;  // owned as a component
    TErrorForm* m_ErrorForm = nullptr;          // owned as a component
    TChangeDisplayForm* m_DisplayCheck = nullptr;
    TSourceTimer m_VolumeRepeatTimer{VolumeRepeatMs};
    TSourceTimer m_DisplayTimer{DisplayReturnMs};
};
