#pragma once
// TSources: the model behind the panel's source column. It knows the 21
// sources of the house and of the PC, which of them exist here, which eight
// are shown as keys (each slot with one hidden alternate), which one is
// active, and whether a configuration program runs. It owns the
// "SourceControl" node that carries keys to the active source, the proxy of
// "System" that carries the volume keys, and KivPlayer's own "System" when
// no other answers; it stores the keys' arrangement and runs the palette's
// drag and drop.
//
// The arrangement (player value "SourceConfig" for option kind 0, else
// "SourceConfigKivLinkPC"; kind = LinkAudio + 2 x LinkVideo + 4 x PcVideo):
// 16 bytes, the codes of slots 1 to 8, then of their alternates; 0 is an
// empty place. A value "<name>.old" is taken over once (with PHOTO 20 and
// Q.Waves 19 added) and deleted.
//
// The option record of "System" (docs/panel.md): ints 0 to 4 are
// ProxyActive, LinkAudio, LinkVideo, Video and Dvd (1 = on), the int at
// offset 32 is 1 when the AV function is off.
//
// Files: Sources.cpp (creation, activation, focus, looks, options),
// Sources_Config.cpp (the stored arrangement, partners and arrows),
// Sources_Drag.cpp (the palette's drag and drop).
//
// Thread: main thread; everything arrives from the bus's messages and the
// model's timers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gdi/GdiTypes.h"
#include "Player/Panel/SourceAsset.h"
#include "Player/Sources/SourceTimer.h"
#include "Player/Sources/VirtualDevice.h"

class TIpcVelmorSourceControl;
class TIpcSystemProxy;
class TIpcPcSystem;
class TSources;

// The panel keys whose looks the source model sets.
enum class TSourcesKey { Config, Av, Info, Random, Scan };

// One place of the palette page's stack, top to bottom, in the panel's
// content coordinates: a palette item (Source set) or the filler below them.
struct TPaletteEntry {
    class TSource* Source = nullptr;  // nullptr: the palette filler
    int32_t Top = 0;
    int32_t Width = 0;  // the view's width
    int32_t Height = 0;
};

struct TPaletteGeometry {
    int32_t ContentLeft = 0;
    int32_t Gap = 3;  // the palette's gap between items
    std::vector<TPaletteEntry> Entries;
};

// What the source model needs of the panel that shows it.
class ISourcesPanel {
public:
    virtual ~ISourcesPanel() = default;
    virtual void Repaint() = 0;
    virtual int GetPage() const = 0;
    virtual void SelectPage(int page) = 0;
    // Builds the palette page anew without a turn.
    virtual void RebuildPalette() = 0;
    virtual void ShowDisplayText(const std::string& text) = 0;
    virtual void ClearDisplay() = 0;
    virtual void PostStartMessage() = 0;
    virtual void PublishGUI() = 0;
    virtual void ShowVolume() = 0;
    virtual bool GetKeyActive(TSourcesKey key) = 0;
    // Active and, for Info, Random and Scan, the rollover look.
    virtual void SetKeyActive(TSourcesKey key, bool value) = 0;
    virtual void HideMuteArrows() = 0;
    // Replaces item in the panel's stack by replacement with a prism turn.
    virtual void ReplaceWithRotation(TKivDib* item, TKivDib* replacement, int direction) = 0;
    // Copies item as the drag image.
    virtual void BeginDrag(TPaletteAsset* item) = 0;
    virtual TPaletteGeometry PaletteGeometry() = 0;
    // The screen rectangle the pointer stays in while a palette item is dragged.
    virtual Platform::Gdi::RECT DragClip() = 0;
};

// One source of the panel (abstract).
class TSource : public TObject {
public:
    TSource(TSources& sources, uint8_t code);
    ~TSource() override;

    TSources& Sources;
    const uint8_t Code;
    TSourceAsset* GetKey() const { return m_Key.get(); }
    // Made on first use.
    TPaletteAsset* GetPaletteItem();
    TPaletteAsset* PaletteItemIfMade() const { return m_PaletteItem.get(); }
    virtual TVirtualDevice* GetDevice() const { return nullptr; }
    std::string DisplayText;

    virtual bool GetActive() const = 0;
    virtual bool GetFocused() const = 0;
    virtual std::string GetDisplayName() const { return ""; }
    virtual void SetActive(bool value) = 0;
    virtual void SetFocused(bool value) = 0;
    virtual void SetDisplayName(const std::string&) {}
    virtual void Click() = 0;
    virtual bool ActivateWindow() { return false; }
    virtual bool HasWindow() const { return false; }

protected:
    std::unique_ptr<TSourceAsset> m_Key;

private:
    void KeyClick(TObject* sender);
    void LeftClick(TObject* sender);
    void RightClick(TObject* sender);
    void PaletteLeftClick(TObject* sender);
    void PaletteRightClick(TObject* sender);
    void PalettePress(TObject* sender, TMouseButton button, int32_t x, int32_t y, TShiftState shift);
    void PaletteClick(TObject* sender);

    std::unique_ptr<TPaletteAsset> m_PaletteItem;
};

// Code 0: an empty place. Never active or focused.
class TEmptySource : public TSource {
public:
    explicit TEmptySource(TSources& sources);
    bool GetActive() const override { return false; }
    bool GetFocused() const override { return false; }
    void SetActive(bool) override {}
    void SetFocused(bool) override {}
    void Click() override;
};

// Codes 1 to 21: a source behind a virtual device.
class TVirtualSource : public TSource {
public:
    // Raises EKivException "Unknown Source" for a code outside 1 to 21.
    TVirtualSource(TSources& sources, uint8_t code);
    ~TVirtualSource() override;

    TVirtualDevice* GetDevice() const override { return m_Device.get(); }
    bool GetActive() const override { return m_Device->GetActive(); }
    bool GetFocused() const override { return m_Device->GetFocused(); }
    std::string GetDisplayName() const override { return m_Device->GetDisplayName(); }
    void SetActive(bool value) override { m_Device->SetActive(value); }
    void SetFocused(bool value) override { m_Device->SetFocused(value); }
    void SetDisplayName(const std::string& name) override { m_Device->SetDisplayName(name); }
    void Click() override;
    bool ActivateWindow() override { return m_Device->ActivateWindow(); }
    bool HasWindow() const override { return m_Device->HasWindow(); }

private:
    void DeviceFocusChanged(TObject* sender);
    void DeviceText(TObject* sender, const std::string& text);
    void DeviceAudio(TObject* sender);
    void DeviceInfo(TObject* sender, bool state);
    void DeviceRandom(TObject* sender, bool state);
    void DeviceScan(TObject* sender, bool state);

    std::unique_ptr<TVirtualDevice> m_Device;
};

// What a source key's look in the refresh depends on.
struct TSourceLookState {
    uint8_t Code = 0;
    bool Attached = false;    // its node is on the bus
    bool Active = false;      // it is the active source
    bool Previous = false;    // it is the previous source
    bool LastClosed = false;  // the user closed it last
    uint8_t ActiveCode = 0;   // the active source's code, 0 none
    uint8_t PreviousCode = 0;
};
struct TSourceLook {
    bool Lit = false;
    int32_t Dim = 0;
};

// A row of the source table.
struct TSourceRow {
    uint8_t Code;
    const char* Key;
    const char* DisplayName;
    const char* DeviceName;
    TSourceKind Kind;
    int32_t InfoFlags;
    int32_t FunctionFlags;
};
// Rows 1 to 21 (index = code - 1).
const TSourceRow& SourceRow(uint8_t code);

class TSources : public TObject {
public:
    static constexpr int SlotCount = 8;
    static constexpr int ConfigSize = 16;
    static constexpr int32_t DimPrevious = 35;
    static constexpr uint32_t RefreshMs = 1000;
    static constexpr uint64_t OptionsReloadMs = 5000;
    static constexpr int PalettePage = 4;

    // bus: the main form's bus; panel and assets outlive the model. Creation
    // runs as described in the header: nodes, the local "System" when no
    // other answers, the options when "System" is there.
    TSources(TKivIpc* bus, ISourcesPanel& panel, TPanelAssets& assets);
    ~TSources() override;

    // The program-wide instance (nullptr when none).
    static TSources* Instance();

    ISourcesPanel& Panel;
    TPanelAssets& Assets;
    TKivIpc* GetBus() const { return m_Bus; }
    TIpcVelmorSourceControl* GetSourceControl() const { return m_SourceControl; }
    TIpcSystemProxy* GetSystemProxy() const { return m_SystemProxy; }
    TIpcPcSystem* GetLocalSystem() const { return m_LocalSystem; }

    TSource* GetEmptySource() const { return m_EmptySource; }
    TSource* GetActiveSource() const { return m_ActiveSource; }
    TSource* GetPreviousSource() const { return m_PreviousSource; }
    TSource* GetPendingSource() const { return m_PendingSource; }
    const std::array<TSource*, SlotCount>& GetSlots() const { return m_Slots; }
    const std::array<TSource*, SlotCount>& GetAlternates() const { return m_Alternates; }
    const std::vector<std::unique_ptr<TSource>>& GetAllSources() const { return m_AllSources; }
    bool GetConfigActive() const { return m_ConfigActive; }
    bool GetVideoActive() const { return m_VideoActive; }
    bool GetAvDisabled() const { return m_AvDisabled; }
    bool GetUserClosing() const { return m_UserClosing; }
    bool GetMuted() const { return m_Muted; }
    int32_t GetLastVolume() const { return m_LastVolume; }
    int OptionKind() const { return m_LinkAudio + 2 * m_LinkVideo + 4 * m_PcVideo; }
    bool GetDragging() const { return m_Dragged != nullptr; }

    TSource* FindByCode(uint8_t code) const;
    // The source whose node has that name id; nullptr for 0 or none.
    TSource* FindByNode(uint32_t nodeId) const;
    // The bus name id of a source's node, attached or not.
    uint32_t NodeIdOf(const TSource& source) const;
    static bool IsPcProgram(uint8_t code);
    static bool IsVideoSource(uint8_t code);
    // The look the refresh gives a source's key.
    static TSourceLook LookOf(const TSourceLookState& state);

    void Activate(TSource* source);
    void NoteUserClose();
    // Kind -1: the current kind.
    void LoadConfig(int kind = -1);
    void SaveConfig(int kind = -1);
    static std::string ConfigName(int kind);

    // Keys the source-control node sends to the focused source; the first
    // seven are dropped while a configuration program runs.
    void StepUp();
    void StepDown();
    void Wind();
    void Rewind();
    void Exit();
    void Digit(int32_t digit);
    void ShiftDigit(int32_t digit);
    void Stop();
    void Play();
    void ControlRed();
    void ControlGreen();
    void ControlBlue();
    void ControlYellow();
    void AllStandby();
    void CloseActive();
    void VolumeUp();
    void VolumeDown();
    void MuteSpeaker();
    void MuteHeadphone();

    // The source's partner in its slot; nullptr when it has none.
    TSource* PartnerOf(const TSource* source) const;
    // Slot index of a placed source (shown or alternate); -1 when free.
    int SlotOf(const TSource* source) const;
    bool IsFree(const TSource* source) const;
    void RefreshLook(TSource* source);
    void RefreshLooks();
    // The arrows: the source and its partner change places in the slot;
    // item (a key or palette item of source) turns to the partner's.
    void SwapWithPartner(TSource* source, TSourceAsset* item, int direction);
    // A device got the focus: an alternate comes to the front of its slot
    // (except on the palette page); one that lost it clears the display
    // while nothing is active.
    void DeviceFocusChanged(TSource* source);

    // Drag and drop of the palette page.
    void StartDrag(TSource* source);
    void Drop(int32_t x, int32_t y);

    // Handlers (public for the panel and tests).
    void FocusChanged(TObject* sender);
    void ConfigOpened(TObject* sender);
    void ConfigClosed(TObject* sender);
    void Refresh(TObject* sender);
    void OptionsChanged(TObject* sender, PKivIpcMessage message);
    void ShowVolume(TObject* sender, PKivIpcMessage message);
    void UpdateVolume(TObject* sender, PKivIpcMessage message);

    // Window classes of the PC programs' main windows, closed at destruction
    // when that program was the previous source.
    static std::string MainWindowClass(uint8_t code);

    TNotifyEvent OnActiveChanged;

private:
    friend class TVirtualSource;

    bool AddSource(uint8_t code);
    bool RemoveSource(uint8_t code);
    void TakeOutOfSlot(TSource* source);
    void PutIntoSlot(TSource* source, int slot);
    bool IsAttached(const TSource& source) const;
    bool IsLastClosed(const TSource& source) const;
    void BindSound();
    void UnbindSound();
    bool RegisterProgram(const char* node, bool dvd);
    void CloseForeignDialog();
    void CloseProgramWindow(TSource* source);

    TKivIpc* m_Bus;
    std::vector<std::unique_ptr<TSource>> m_AllSources;
    std::array<TSource*, SlotCount> m_Slots{};
    std::array<TSource*, SlotCount> m_Alternates{};
    TSource* m_EmptySource = nullptr;
    TSource* m_ActiveSource = nullptr;
    TSource* m_PreviousSource = nullptr;
    TSource* m_PendingSource = nullptr;
    TSource* m_Dragged = nullptr;
    bool m_ConfigActive = false;
    bool m_VideoActive = false;
    bool m_OptionsSeen = false;
    uint64_t m_LastOptionsTick = 0;
    bool m_LinkAudio = false;
    bool m_LinkVideo = false;
    bool m_PcVideo = false;
    bool m_PcDvd = false;
    bool m_AvDisabled = false;
    bool m_UserClosing = false;
    bool m_Muted = false;
    int32_t m_LastVolume = 0;
    bool m_HasSavedClip = false;
    Platform::Gdi::RECT m_SavedClip{};
    TIpcVelmorSourceControl* m_SourceControl = nullptr;  // owned
    TIpcSystemProxy* m_SystemProxy = nullptr;            // owned
    TIpcPcSystem* m_LocalSystem = nullptr;               // owned
    TSourceTimer m_RefreshTimer{RefreshMs};
};
