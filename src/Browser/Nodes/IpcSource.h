#pragma once
// TIpcSource: the bus node through which a browser program is a source of the
// suite. The player front end's "SourceControl" opens and closes it, sends it
// the remote's keys and the picture, display, video and audio settings, and
// reads what it publishes: "Status" (the panel's display), "Picture",
// "Display", "Video", "Audio" and "StatusTag", each property announced to
// every client with "On" + its name. TIpcPcSource adds the client type
// "PcSource" in front of "Source".
//
// Commands (records: NodeRecords.h); a payload of another size is ignored and
// a call of it not answered:
//   "Picture" 12, "Display" 12, "Video" 8, "Audio" 8: the event, then the
//       node's current record as the reply;
//   "Reactivate" exactly 29, no reply; "Hide" at least 8, its Int32 result
//       as the reply (a notification gets "OnHide" back);
//   the keys (exactly 16, no reply): DispatchKey; "PlayFile" at least 256;
//   "DebugLowSpeed" exactly 16 (a log line only).
// "Open" keeps the 25-byte activation record (fewer bytes: -1, 0, 0) and
// answers a 12-byte acknowledgement (open state at +4); "Close" keeps the
// 8-byte close record (fewer: -1, 0) and answers its Int32 result. Sent as
// notifications, both tell their sender the result unless the node already
// told every client.
//
// Open state: a bound OnOpen (OnClose) decides by SetOpened; without one the
// node opens (closes). Opening publishes every record, then "OnOpen" with the
// acknowledgement to every client.
//
// Thread: the bus's thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "Browser/Nodes/NodeRecords.h"
#include "SharedIpc/CustomNode.h"
#include "SharedIpc/KivTaggedArray.h"

using TIpcSourceRecordEvent = TMethod<void(TObject* Sender, std::span<const uint8_t> Data)>;
using TIpcSourceReactivateEvent =
    TMethod<void(TObject* Sender, int32_t Value, std::span<const uint8_t> Data)>;
using TIpcSourceHideEvent = TMethod<void(TObject* Sender, std::span<const uint8_t> Data, int32_t& Result)>;
// Phase: the key record's Key (0 press, 1 repeat, 2 release, 3 long press).
using TIpcSourceKeyEvent = TMethod<void(TObject* Sender, int32_t SenderId, int32_t Extra, int32_t Phase)>;
using TIpcSourceMessageEvent = TMethod<void(TObject* Sender, PKivIpcMessage Message)>;

class TIpcSource : public TCustomNode {
public:
    static constexpr int32_t VersionMajor = 0;
    static constexpr int32_t VersionMinor = 4;
    static constexpr int32_t VersionBuild = 1;

    explicit TIpcSource(TComponent* owner);
    ~TIpcSource() override;

    bool GetOpened() const override { return m_Opened == 1; }
    // For the OnOpen and OnClose handlers, which decide the open state.
    void SetOpened(int32_t value) { m_Opened = value; }
    const std::array<uint8_t, ActivationRecordSize>& GetActivationRecord() const {
        return m_ActivationRecord;
    }
    // The activation record's first Int32 (the activation mode).
    int32_t GetActivationMode() const { return GetInt32(m_ActivationRecord.data()); }
    const std::array<uint8_t, CloseRecordSize>& GetCloseRecord() const { return m_CloseRecord; }
    TKivTaggedArray& GetStatusTag() { return m_StatusTag; }

    const TIpcSourcePicture& GetPicture() const { return m_Picture; }
    const TIpcSourceVideo& GetVideo() const { return m_Video; }
    const TIpcSourceDisplay& GetDisplay() const { return m_Display; }
    const TIpcSourceAudio& GetAudio() const { return m_Audio; }
    const TIpcSourceStatus& GetStatus() const { return m_Status; }
    // Each stores its record, logs it and publishes it with the notification
    // to every client (nothing goes out while detached).
    virtual void SetPicture(const TIpcSourcePicture& value);
    virtual void SetVideo(const TIpcSourceVideo& value);
    virtual void SetDisplay(const TIpcSourceDisplay& value);
    virtual void SetAudio(const TIpcSourceAudio& value);
    virtual void SetStatus(const TIpcSourceStatus& value);
    // Publishes the tagged block as it is.
    virtual void SetStatusTag();

    // Target 0 names "SourceControl" while attached.
    bool SendKeyDeadPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                          int32_t v5) override;
    bool SendKeyDown(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5) override;
    bool SendKeyPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                      int32_t v5) override;
    bool SendKeyUp(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5) override;

    TIpcSourceRecordEvent OnPicture;
    TIpcSourceRecordEvent OnDisplay;
    TIpcSourceRecordEvent OnVideo;
    TIpcSourceRecordEvent OnAudio;
    TIpcSourceReactivateEvent OnReactivate;
    TIpcSourceHideEvent OnHide;
    TIpcSourceKeyEvent OnStepUp;
    TIpcSourceKeyEvent OnStepDown;
    TIpcSourceKeyEvent OnWind;
    TIpcSourceKeyEvent OnRewind;
    TIpcSourceKeyEvent OnGo;
    TIpcSourceKeyEvent OnPlay;
    TIpcSourceKeyEvent OnPause;
    TIpcSourceKeyEvent OnStop;
    TIpcSourceKeyEvent OnDigit;
    TIpcSourceKeyEvent OnShiftDigit;
    TIpcSourceKeyEvent OnControlYellow;
    TIpcSourceKeyEvent OnControlGreen;
    TIpcSourceKeyEvent OnControlBlue;
    TIpcSourceKeyEvent OnControlRed;
    TIpcSourceKeyEvent OnMenu;
    TIpcSourceKeyEvent OnExit;
    TIpcSourceKeyEvent OnLanguage;
    TIpcSourceKeyEvent OnRandom;
    TIpcSourceKeyEvent OnRecord;
    TIpcSourceRecordEvent OnPlayFile;
    TIpcSourceMessageEvent OnKeyCommand;
    TIpcSourceKeyEvent OnTrack;
    TIpcSourceKeyEvent OnRepeat;

protected:
    void DoOpen() override;
    void DoClose() override;
    void IpcOpen(TObject* sender, PKivIpcMessage message) override;
    void IpcClose(TObject* sender, PKivIpcMessage message) override;

    virtual void DoPicture(TObject* sender, PKivIpcMessage message);
    virtual void DoDisplay(TObject* sender, PKivIpcMessage message);
    virtual void DoVideo(TObject* sender, PKivIpcMessage message);
    virtual void DoAudio(TObject* sender, PKivIpcMessage message);
    virtual void DoReactivate(TObject* sender, PKivIpcMessage message);
    virtual void DoHide(TObject* sender, PKivIpcMessage message);
    // The key commands; also what the on-screen layer passes on.
    virtual void DispatchKey(TObject* sender, PKivIpcMessage message);
    virtual void DoPlayFile(TObject* sender, PKivIpcMessage message);
    virtual void DoDebugLowSpeed(TObject* sender, PKivIpcMessage message);

    // The own property "Active" (4 bytes).
    void PublishActive();
    void ResetActivationRecord();
    // The 12-byte acknowledgement of "Open" with value at +4.
    static std::array<uint8_t, OpenAckSize> OpenAck(int32_t value);
    TKivIpcDispatchEvent Handler(void (TIpcSource::*method)(TObject*, PKivIpcMessage)) {
        return TKivIpcDispatchEvent::Bind(this, method);
    }

    int32_t m_Opened = 0;
    std::array<uint8_t, ActivationRecordSize> m_ActivationRecord{};
    std::array<uint8_t, CloseRecordSize> m_CloseRecord{};
    TIpcSourcePicture m_Picture{};
    TIpcSourceVideo m_Video{};
    TIpcSourceDisplay m_Display{};
    TIpcSourceAudio m_Audio{};
    TIpcSourceStatus m_Status{};
    TKivTaggedArray m_StatusTag;

private:
    uint32_t KeyTarget(uint32_t targetId);
    void ReplyRecord(PKivIpcMessage message, const void* record, uint32_t size);
};

class TIpcPcSource : public TIpcSource {
public:
    explicit TIpcPcSource(TComponent* owner);
};
