#pragma once
// TIpcSourceProxy: KivPlayer's view of one source node on the bus. It follows
// whether the source is open, takes the source's state notifications and reads
// its published records on demand. TIpcVelmorSourceProxy names itself after a
// panel source and its kind.
//
// Client name: <source name> "Proxy" <suffix>; it starts as "Proxy:" + the
// node's unique name (no source yet). Client types start as "SourceProxy";
// SetSourceName adds <source name> "Proxy", by which a source reaches all of
// its proxies at once. Version 0.4.1.
//
// Notifications count only from the proxied source and only at their least
// size (SourceRecords.h); each is logged, then its event fires:
//   "OnAudio" >= 8, "OnDisplay" >= 12, "OnPicture" >= 12, "OnVideo" >= 8,
//   "OnStatus" >= 288 (the text is read by its length byte only).
// "OnStatusTag" (any sender, any size) reads the source's "StatusTag" again;
// a block whose tag does not match its size is refused and logged.
// "OnOpen" and "OnClose" of the source open and close the proxy.
//
// Thread: the bus's thread.

#include <cstdint>
#include <string>

#include "Player/Nodes/SourceRecords.h"
#include "SharedIpc/CustomNode.h"
#include "SharedIpc/KivTaggedArray.h"

class TIpcSourceProxy : public TCustomNode {
public:
    explicit TIpcSourceProxy(TComponent* owner);
    ~TIpcSourceProxy() override;

    bool GetOpened() const override { return m_Opened; }
    // The client name up to its first "Proxy".
    std::string SourceName() const;
    // The source's name id while attached, else 0.
    virtual uint32_t GetSourceId();
    // The source's "Active" is 1.
    bool IsSourceActive();
    // While attached the record is read from the source first; otherwise (or
    // when the read fails) the cache stays as it was.
    const TSourceAudio& Audio();
    const TSourceStatus& Status();
    // Calls "Audio" on the source; the reply goes into the cache.
    bool SetAudio(int32_t type1, int32_t type2);
    // Takes the source's "StatusTag" block into StatusTag; false when there is
    // none or it is refused.
    bool RefreshStatusTag();
    const TKivTaggedArray& StatusTag() const { return m_StatusTag; }

    void SetSourceName(const std::string& newName);
    void SetProxyTypes(const std::string& types);

    TNotifyEvent OnPicture;
    TNotifyEvent OnVideo;
    TNotifyEvent OnDisplay;
    TNotifyEvent OnAudio;
    TNotifyEvent OnStatus;
    TNotifyEvent OnStatusTag;

protected:
    // Opens at once when the source is open.
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void IpcOnOpen(TObject* sender, PKivIpcMessage message) override;
    void IpcOnClose(TObject* sender, PKivIpcMessage message) override;

    virtual void IpcOnPicture(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnVideo(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnDisplay(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnAudio(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnStatus(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnStatusTag(TObject* sender, PKivIpcMessage message);

    // The message came from the proxied source with at least minSize bytes.
    bool FromSource(PKivIpcMessage message, uint32_t minSize);

    bool m_Opened = false;
    TSourceAudio m_AudioCache{};
    TSourceStatus m_StatusCache{};
    TKivTaggedArray m_StatusTag;

private:
    void ReleaseStatusTag(TObject* sender, void* block, uint32_t size);
};

// Kind of a panel source.
enum class TSourceKind : uint8_t { None = 0, Pc = 1, Rb = 2 };

class TIpcVelmorSourceProxy : public TIpcSourceProxy {
public:
    explicit TIpcVelmorSourceProxy(TComponent* owner);

    const std::string& GetName() const { return m_Name; }
    TSourceKind GetKind() const { return m_Kind; }
    // Either rebuilds the proxy's name and types (with a kind and a name).
    void SetName(const std::string& name);
    void SetKind(TSourceKind kind);
    // "Language" to the source with the key record {0, source id, 0, 0}.
    void SendLanguage();

    // The bus node of a panel source: PC sources by the suite's table ("Cd" ->
    // "VoRu", "Photo" -> "VaZozur", ...; an unlisted name -> "Pc" + name),
    // link sources "Rb" + name.
    static std::string NodeName(TSourceKind kind, const std::string& name);

private:
    void Rebuild();

    std::string m_Name;
    TSourceKind m_Kind = TSourceKind::None;
};
