#pragma once
// TIpcSystemProxy: the panel's view of whichever "System" node is attached
// (KivPlayer's own or the link hardware's). It follows that node's option and
// sound records and sends it the volume and mute keys.
//
// Client name "SystemProxy:" + the node's unique name, types
// "SystemProxy;DebugRavelbus", version 0.4.1. It is open while "System" is
// (its "Active" is 1), following "OnOpen" and "OnClose" of "System".
//
// Notifications count only when "System" sent them, and only with their least
// size; events get the message (payload valid for the call):
//   "OnOption" >= 32 bytes (a 36-byte reader finds zero in the rest: the copy
//   a handler gets ends in 4 zero bytes; RecordFromPayload zero-fills),
//   "OnSound" / "OnSoundReset" >= 36, "OnTimer" >= 4,
//   "OnDebugRavelbus" >= 4 (logged), "OnDebugRavelbusReceive" >= 9 (logged).
//
// Thread: the bus's thread.

#include <cstdint>

#include "Player/Nodes/SystemRecords.h"
#include "SharedIpc/CustomNode.h"

class TIpcSystemProxy : public TCustomNode {
public:
    explicit TIpcSystemProxy(TComponent* owner);

    bool GetOpened() const override { return m_Opened; }
    // The name id of "System" while the proxy is on a bus, else 0.
    uint32_t GetSystemId() const { return m_SystemId; }

    // The "System" node's records, read into the cache while attached (the
    // cache stays as it was otherwise); a shorter property is zero-filled.
    const TSystemOption& Option();
    const TSystemSound& Sound();
    // The sound keys with the record {0, 0}, as notifications to "System"
    // while attached.
    void VolumeDown();
    void VolumeUp();
    void MuteSpeaker();
    void MuteHeadphone();

    TKivIpcDispatchEvent OnOption;
    TKivIpcDispatchEvent OnSound;
    TKivIpcDispatchEvent OnSoundReset;
    TKivIpcDispatchEvent OnTimer;
    TNotifyEvent OnDebugRavelbus;
    TNotifyEvent OnDebugRavelbusReceive;

protected:
    void DoCreate() override;
    void DoDestroy() override;
    void DoOpen() override;
    void DoClose() override;
    void IpcOnOpen(TObject* sender, PKivIpcMessage message) override;
    void IpcOnClose(TObject* sender, PKivIpcMessage message) override;

    virtual void IpcOnOption(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnSound(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnSoundReset(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnTimer(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnDebugRavelbus(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnDebugRavelbusReceive(TObject* sender, PKivIpcMessage message);

private:
    // The message comes from "System" and holds at least minSize bytes.
    bool FromSystem(PKivIpcMessage message, uint32_t minSize) const;
    bool SystemActive();
    void SendKey(const char* command);

    uint32_t m_SystemId = 0;
    bool m_Opened = false;
    TSystemOption m_OptionCache{};
    TSystemSound m_SoundCache{};
};
