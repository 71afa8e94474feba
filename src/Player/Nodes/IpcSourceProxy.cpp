#include "Player/Nodes/IpcSourceProxy.h"

#include <algorithm>
#include <cstring>

#include "Platform/Text/TextUtils.h"

TIpcSourceProxy::TIpcSourceProxy(TComponent* owner) : TCustomNode(owner) {
    TKivIpcClient* client = GetClient();
    client->SetClientName("Proxy:" + client->GetClientName());
    client->SetClientTypes("SourceProxy");
    SetVersion(0, 4, 1);
    client->AddCommand("OnStatus", TKivIpcDispatchEvent::Bind(this, &TIpcSourceProxy::IpcOnStatus));
    client->AddCommand("OnStatusTag", TKivIpcDispatchEvent::Bind(this, &TIpcSourceProxy::IpcOnStatusTag));
    client->AddCommand("OnDisplay", TKivIpcDispatchEvent::Bind(this, &TIpcSourceProxy::IpcOnDisplay));
    client->AddCommand("OnVideo", TKivIpcDispatchEvent::Bind(this, &TIpcSourceProxy::IpcOnVideo));
    client->AddCommand("OnAudio", TKivIpcDispatchEvent::Bind(this, &TIpcSourceProxy::IpcOnAudio));
    client->AddCommand("OnPicture", TKivIpcDispatchEvent::Bind(this, &TIpcSourceProxy::IpcOnPicture));
    m_StatusTag.OnRelease = TKivTaggedArrayReleaseEvent::Bind(this, &TIpcSourceProxy::ReleaseStatusTag);
}

TIpcSourceProxy::~TIpcSourceProxy() {
    // Here, while the release handler's object is whole.
    try {
        m_StatusTag.Clear();
    } catch (const EKivException&) {
    }
}

void TIpcSourceProxy::ReleaseStatusTag(TObject*, void* block, uint32_t) {
    FreeData(block);
}

std::string TIpcSourceProxy::SourceName() const {
    const std::string& name = GetClient()->GetClientName();
    size_t proxy = name.find("Proxy");
    return proxy == std::string::npos ? name : name.substr(0, proxy);
}

uint32_t TIpcSourceProxy::GetSourceId() {
    return GetAttached() ? NameId(SourceName()) : 0;
}

bool TIpcSourceProxy::IsSourceActive() {
    int32_t active = 0;
    uint32_t source = GetSourceId();
    return source != 0 && GetProperty(source, NameId("Active"), &active, sizeof active) && active == 1;
}

const TSourceAudio& TIpcSourceProxy::Audio() {
    if (GetAttached()) {
        TSourceAudio audio;
        if (GetProperty(GetSourceId(), NameId("Audio"), &audio, sizeof audio))
            m_AudioCache = audio;
    }
    return m_AudioCache;
}

const TSourceStatus& TIpcSourceProxy::Status() {
    if (GetAttached()) {
        TSourceStatus status;
        if (GetProperty(GetSourceId(), NameId("Status"), &status, sizeof status))
            m_StatusCache = status;
    }
    return m_StatusCache;
}

bool TIpcSourceProxy::SetAudio(int32_t type1, int32_t type2) {
    if (!GetAttached())
        return false;
    TSourceAudio request{type1, type2};
    return CallFixed(GetSourceId(), NameId("Audio"), &request, &m_AudioCache, sizeof m_AudioCache);
}

bool TIpcSourceProxy::RefreshStatusTag() {
    if (!GetAttached())
        return false;
    void* data = nullptr;
    uint32_t size = 0;
    if (!GetPropertyData(GetSourceId(), NameId("StatusTag"), data, size))
        return false;
    try {
        m_StatusTag.SetContents(data, size);
        return true;
    } catch (const EKivException& e) {
        // The block went back through OnRelease; the old one is gone too.
        LogFmt("RefreshStatusTag\n  Refused: %s; Size: %d", {std::string(e.what()), size});
        return false;
    }
}

void TIpcSourceProxy::SetSourceName(const std::string& newName) {
    std::string old = SourceName();
    if (newName == old)
        return;
    TKivIpcClient* client = GetClient();
    std::string types = client->GetClientTypes();
    if (!old.empty()) {
        old += "Proxy";
        if (types.size() >= old.size() && SameText(types.substr(types.size() - old.size()), old)) {
            types.resize(types.size() - old.size());
            if (!types.empty() && types.back() == ';')
                types.pop_back();
        }
    } else {
        old = "Proxy";
    }
    types += ";" + newName + "Proxy";
    client->SetClientTypes(types);
    std::string name = client->GetClientName();
    std::string suffix = name.size() > old.size() ? name.substr(old.size()) : std::string();
    client->SetClientName(newName + "Proxy" + suffix);
}

void TIpcSourceProxy::SetProxyTypes(const std::string& types) {
    std::string source = SourceName();
    std::string own = source.empty() ? std::string() : source + "Proxy";
    std::string text = types;
    if (!own.empty())
        text = text.empty() ? own : text + ";" + own;
    GetClient()->SetClientTypes(text);
}

void TIpcSourceProxy::DoCreate() {
    TCustomNode::DoCreate();
    DoOpen();
}

void TIpcSourceProxy::DoOpen() {
    m_Opened = IsSourceActive();
    TCustomNode::DoOpen();
}

void TIpcSourceProxy::DoClose() {
    m_Opened = IsSourceActive();
    TCustomNode::DoClose();
}

void TIpcSourceProxy::IpcOnOpen(TObject*, PKivIpcMessage message) {
    if (message->Sender != 0 && message->Sender == GetSourceId())
        Open();
}

void TIpcSourceProxy::IpcOnClose(TObject*, PKivIpcMessage message) {
    if (message->Sender != 0 && message->Sender == GetSourceId())
        Close();
}

bool TIpcSourceProxy::FromSource(PKivIpcMessage message, uint32_t minSize) {
    return message->Size >= minSize && message->Sender != 0 && message->Sender == GetSourceId();
}

void TIpcSourceProxy::IpcOnAudio(TObject*, PKivIpcMessage message) {
    if (!FromSource(message, OnAudioMinSize))
        return;
    auto record = RecordFromPayload<TSourceAudio>(KivIpcLayout::MessagePayload(message));
    LogFmt("OnAudio\n  Type1: %d; Type2: %d", {record.Type1, record.Type2});
    if (OnAudio)
        OnAudio(this);
}

void TIpcSourceProxy::IpcOnDisplay(TObject*, PKivIpcMessage message) {
    if (!FromSource(message, OnDisplayMinSize))
        return;
    auto record = RecordFromPayload<TSourceDisplay>(KivIpcLayout::MessagePayload(message));
    LogFmt("OnDisplay\n  Hidden: %d; Window: %d, Fullscreen: %d",
           {record.Hidden, record.Window, record.Fullscreen});
    if (OnDisplay)
        OnDisplay(this);
}

void TIpcSourceProxy::IpcOnPicture(TObject*, PKivIpcMessage message) {
    if (!FromSource(message, OnPictureMinSize))
        return;
    auto record = RecordFromPayload<TSourcePicture>(KivIpcLayout::MessagePayload(message));
    LogFmt("OnPicture\n  Contrast: %d; Brightness: %d; Color: %d",
           {record.Contrast, record.Brightness, record.Color});
    if (OnPicture)
        OnPicture(this);
}

void TIpcSourceProxy::IpcOnVideo(TObject*, PKivIpcMessage message) {
    if (!FromSource(message, OnVideoMinSize))
        return;
    auto record = RecordFromPayload<TSourceVideo>(KivIpcLayout::MessagePayload(message));
    LogFmt("OnVideo\n  Video: %d", {record.Video});
    if (OnVideo)
        OnVideo(this);
}

void TIpcSourceProxy::IpcOnStatus(TObject*, PKivIpcMessage message) {
    if (!FromSource(message, OnStatusMinSize))
        return;
    auto record = RecordFromPayload<TSourceStatus>(KivIpcLayout::MessagePayload(message));
    // The length byte alone bounds the text; it cannot pass the record's end.
    std::string formatted(record.Formatted, record.FormattedLength);
    LogFmt(
        "OnStatus\n  Position: %d; MediaPosition: %d; Activity: %d; Blanking: %d; Tuning: %d; "
        "RecordingSource: %d; RecordingTarget: %d; Random: %d; Formatted: %s",
        {record.Position, record.MediaPosition, record.Activity, record.Blanking, record.Tuning,
         record.RecordingSource, record.RecordingTarget, record.Random, formatted});
    if (OnStatus)
        OnStatus(this);
}

void TIpcSourceProxy::IpcOnStatusTag(TObject*, PKivIpcMessage) {
    RefreshStatusTag();
    if (OnStatusTag)
        OnStatusTag(this);
}

// ---------------------------------------------------------------------------
// The panel's proxy

namespace {

struct TPcNodeName {
    const char* Panel;
    const char* Node;
};
// The PC sources' nodes as the program table and the sources name them.
const TPcNodeName PcNodeNames[] = {
    {"Cd", "VoRu"},
    {"NetMusic", "DoDivEzivu"},
    {"NetRadio", "VoZivIvezu"},
    {"Photo", "VaZozur"},
    {"Video", "PcVideo"},
    {"Tv", "PcTv"},
    {"Dvd", "PcDvd"},
    {"Pc", "PcPc"},
};

}  // namespace

TIpcVelmorSourceProxy::TIpcVelmorSourceProxy(TComponent* owner) : TIpcSourceProxy(owner) {}

std::string TIpcVelmorSourceProxy::NodeName(TSourceKind kind, const std::string& name) {
    if (kind == TSourceKind::Rb)
        return "Rb" + name;
    for (const TPcNodeName& entry : PcNodeNames)
        if (SameText(name, entry.Panel))
            return entry.Node;
    return "Pc" + name;
}

void TIpcVelmorSourceProxy::SetName(const std::string& name) {
    m_Name = name;
    Rebuild();
}

void TIpcVelmorSourceProxy::SetKind(TSourceKind kind) {
    m_Kind = kind;
    Rebuild();
}

void TIpcVelmorSourceProxy::Rebuild() {
    if (m_Kind == TSourceKind::None || m_Name.empty())
        return;
    SetSourceName(NodeName(m_Kind, m_Name));
    SetProxyTypes(m_Kind == TSourceKind::Pc ? "SourceProxy;PcSourceProxy" : "SourceProxy;RbSourceProxy");
}

void TIpcVelmorSourceProxy::SendLanguage() {
    if (!GetAttached())
        return;
    uint32_t source = GetSourceId();
    TSourceKey record{0, static_cast<int32_t>(source), 0, 0};
    GetClient()->Notify(source, NameId("Language"), &record, sizeof record);
}
