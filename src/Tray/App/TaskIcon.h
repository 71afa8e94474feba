#pragma once
// Unit TaskIcon: TTaskIcon, KivTray's icon in the desktop's notification area
// (Platform/Windowing/TrayArea.h) with a normal, a disabled and an animated
// look, a tip and the clicks on it.
//
// The icon reaches the desktop only while Active. Setters of shown properties
// change the icon in place while Active and touch nothing on the desktop
// otherwise; activating shows the latest values. Animation frames are the
// names in IconList, taken in upper case: images of the generated collection
// TrayIcons (WhereIcons) or image files. The animation timer (id 147) runs on
// Platform::Clock, so a fake clock drives it.
//
// Events run from the message loop: OnClick (left click), OnDblClick,
// OnRightClick (with the pointer's screen position) and OnAnimate (each frame
// while animated and active).
//
// Ownership: the icon owns its tray area, images and frame list.
// Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/TrayArea.h"

class TKivBitmaps;

using TIcon = Platform::Windowing::TTrayImage;
using TTaskIconPoint = Platform::Windowing::POINT;
using TRightClickEvent = TMethod<void(TObject* Sender, TTaskIconPoint Pos)>;

enum class TIconState { tiEnabled, tiDisabled, tiAnimated };

class TTaskIcon : public TComponent,
                  private Platform::TMessageHandler,
                  private Platform::Windowing::TTrayListener {
public:
    static constexpr uintptr_t AnimationTimerId = 147;
    // At most this many characters of Hint reach the tip.
    static constexpr size_t MaxTipLength = 127;

    explicit TTaskIcon(TComponent* owner);
    ~TTaskIcon() override;
    // Takes the icon off the desktop.
    void BeforeDestruction() override;

    bool Active() const { return m_Active; }
    void SetActive(bool value);
    const TIcon& Icon() const { return m_Icon; }
    void SetIcon(const TIcon& value);
    const TIcon& DisabledIcon() const { return m_DisabledIcon; }
    void SetDisabledIcon(const TIcon& value);
    // The current frame of the animation.
    const TIcon& AnimationIcon() const { return m_AnimationIcon; }
    uint32_t TaskIconID() const { return m_TaskIconID; }
    void SetTaskIconID(uint32_t value);
    const std::string& Hint() const { return m_Hint; }
    void SetHint(const std::string& value);
    bool ShowHint() const { return m_ShowHint; }
    void SetShowHint(bool value);
    TIconState State() const { return m_State; }
    void SetState(TIconState value);
    const std::vector<std::string>& IconList() const { return m_IconList; }
    void SetIconList(const std::vector<std::string>& value);
    int32_t Interval() const { return m_Interval; }
    void SetInterval(int32_t value);
    // Frames are names of the generated icons (true) or image files (false).
    bool WhereIcons() const { return m_WhereIcons; }
    void SetWhereIcons(bool value) { m_WhereIcons = value; }
    int32_t Frame() const { return m_Frame; }

    // After the desktop's tray restarted: the icon is taken off and put back.
    void Reinstall();

    // What the desktop is told: the state's image and the tip (cut to
    // MaxTipLength characters, empty without ShowHint).
    Platform::Windowing::TTrayIconData NotifyData() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TRightClickEvent OnRightClick;
    TNotifyEvent OnAnimate;

private:
    void HandleMessage(Platform::TMessage& message) override;
    void TrayClick(uint32_t id, Platform::Windowing::TTrayClick click, TTaskIconPoint screen) override;
    void TrayRestarted() override;

    Platform::Windowing::TTrayArea& Area();
    void Modify();
    void StartTimer();
    void StopTimer();
    void LoadFrame();
    void NextFrame();

    Platform::TMessageWindow m_Window;
    std::unique_ptr<Platform::Windowing::TTrayArea> m_Area;
    TKivBitmaps* m_Icons = nullptr;  // owned component, loaded on first use
    bool m_Active = false;
    TIcon m_Icon;
    TIcon m_DisabledIcon;
    TIcon m_AnimationIcon;
    uint32_t m_TaskIconID = 0;
    std::string m_Hint;
    bool m_ShowHint = true;
    TIconState m_State = TIconState::tiEnabled;
    std::vector<std::string> m_IconList;
    int32_t m_Interval = 1000;
    bool m_WhereIcons = true;
    int32_t m_Frame = 0;
    bool m_TimerRunning = false;
};

// An image of the generated collection (name as stored) or of an image file,
// as the tray shows it; empty when it cannot be had.
TIcon LoadTaskIconImage(TKivBitmaps* collection, const std::string& name);
TIcon LoadTaskIconFile(const std::string& fileName);
