#include "KivMediaCommunication/KivLinkMediaAccess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "KivMediaCommunication/KivLinkPresence.h"
#include "KivMediaCommunication/KivUtils.h"

namespace {

// Posted to the Sac's window when values wait for delivery.
constexpr uint32_t DeliverMessage = Platform::WM_USER + 1;
// How long the owner waits for a canceled job to return; the worker only
// waits on its interruptible watch, so it returns at once unless a read of
// the share hangs.
constexpr uint32_t StopBoundMs = 30000;
// The worker wakes at least this often to look for cancellation.
constexpr uint32_t WatchSliceMs = 1000;

const char* const PresenceNames[] = {"ClientConnected", "ClientAlive", "ClientDisconnected"};

bool IsPresenceName(const std::string& name) {
    return std::find(std::begin(PresenceNames), std::end(PresenceNames), name) != std::end(PresenceNames);
}

bool PollingForced() {
    const char* value = std::getenv("KIV_LINK_POLL");
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

TKivlinkMediaSacStream::TKivlinkMediaSacStream(const void* data, size_t size) {
    if (size)
        WriteBuffer(data, static_cast<int64_t>(size));
    SetPosition(0);
}

TKivLinkMediaSac::TKivLinkMediaSac(TComponent* owner)
    : TKivComponent(owner, nullptr), m_Mode(Platform::TFolderWatchMode::Auto) {
    m_Window.Create(*this);
}

TKivLinkMediaSac::~TKivLinkMediaSac() {
    *m_Alive = false;
    StopJob();
    m_Job.reset();
    m_Window.Destroy();
}

void TKivLinkMediaSac::SetShareFolder(const std::string& nativeFolder) {
    m_ShareFolder = nativeFolder;
}

void TKivLinkMediaSac::SetWatchMode(Platform::TFolderWatchMode mode) {
    m_Mode = mode;
}

bool TKivLinkMediaSac::Subscribed(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Subscribed.count(name) != 0;
}

void TKivLinkMediaSac::Add(const std::string& Name) {
    if (Name.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_Subscribed.insert(Name).second)
            return;
        m_NewNames.push_back(Name);
    }
    if (JobActive())
        m_Watch.Interrupt();
    else
        StartJob();
}

bool TKivLinkMediaSac::Notify(const std::string& Name) {
    TMemoryStream empty;
    return Notify(Name, empty);
}

bool TKivLinkMediaSac::Notify(const std::string& Name, TStream& Stream) {
    int64_t size = Stream.GetSize();
    if (size < 0 || static_cast<uint64_t>(size) > KivLinkMaxValueSize)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int64_t position = Stream.GetPosition();
    Stream.SetPosition(0);
    Stream.ReadBuffer(bytes.data(), size);
    Stream.SetPosition(position);
    return Notify(Name, bytes.data(), bytes.size());
}

bool TKivLinkMediaSac::Notify(const std::string& Name, const void* Data, size_t Size) {
    TKivLinkShare share(m_ShareFolder.empty() ? TKivLinkShare::DefaultShareFolder() : m_ShareFolder);
    return share.WriteProperty(Name, KivLinkClientId(), Data, Size) != 0;
}

bool TKivLinkMediaSac::GetProperty(const std::string& Name, TStream& Stream) {
    TKivLinkShare share(m_ShareFolder.empty() ? TKivLinkShare::DefaultShareFolder() : m_ShareFolder);
    TKivLinkRecord record;
    if (!share.ReadProperty(Name, record))
        return false;
    Stream.SetSize(0);
    Stream.SetPosition(0);
    if (!record.Value.empty())
        Stream.WriteBuffer(record.Value.data(), static_cast<int64_t>(record.Value.size()));
    Stream.SetPosition(0);
    return true;
}

void TKivLinkMediaSac::RemoveCurrentJob() {
    StopJob();
    StartJob();
}

bool TKivLinkMediaSac::JobActive() const {
    return m_Job && m_Job->Busy();
}

bool TKivLinkMediaSac::UsesEvents() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_UsesEvents && JobActive();
}

void TKivLinkMediaSac::StartJob() {
    if (!m_Job)
        m_Job = std::make_unique<TKivCustomJobControl>(nullptr, m_Dispatch);
    if (m_Job->Busy())
        return;
    // No worker runs now, so its state may be reset here: the new job reads
    // every subscribed property once and delivers what it finds.
    m_Delivered.clear();
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_NewNames.clear();
        m_JobShareFolder = m_ShareFolder.empty() ? TKivLinkShare::DefaultShareFolder() : m_ShareFolder;
        m_JobMode = PollingForced() ? Platform::TFolderWatchMode::Poll : m_Mode;
    }
    m_Job->Execute(0, nullptr);
}

void TKivLinkMediaSac::StopJob() {
    if (!m_Job)
        return;
    m_Stopping = true;
    m_Job->Cancel();
    m_Watch.Interrupt();
    if (!m_Job->Wait(StopBoundMs))
        DWriteLn(this, "the channel's job did not stop");
    m_Stopping = false;
}

void TKivLinkMediaSac::TWatchJob::Run(TKivCustomJobControl& control, int64_t, void*) {
    m_Sac.RunWatch(control);
}

void TKivLinkMediaSac::TWatchJob::Finished(TKivCustomJobControl&, int64_t, void*, bool canceled) {
    m_Sac.JobFinished(canceled);
}

void TKivLinkMediaSac::JobFinished(bool canceled) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_UsesEvents = false;
    }
    if (!canceled && !m_Stopping && OnJobStopped)
        OnJobStopped(this);
}

void TKivLinkMediaSac::RunWatch(TKivCustomJobControl& control) {
    std::string folder;
    Platform::TFolderWatchMode mode;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        folder = m_JobShareFolder;
        mode = m_JobMode;
    }
    TKivLinkShare share(folder);
    if (folder.empty() || !share.EnsureFolder()) {
        DWriteLn("KivLink: the share \"" + folder + "\" is not there");
        return;
    }
    if (!m_Watch.Open(share.Folder(), share.CounterPath(), mode)) {
        DWriteLn("KivLink: cannot watch " + share.Folder());
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_UsesEvents = m_Watch.UsesEvents();
    }
    CheckAll(share);
    while (!control.Canceled()) {
        Platform::TFolderWatchResult result = m_Watch.Wait(WatchSliceMs);
        if (control.Canceled())
            break;
        if (result == Platform::TFolderWatchResult::Lost) {
            DWriteLn("KivLink: lost " + share.Folder());
            break;
        }
        if (result == Platform::TFolderWatchResult::Changed) {
            std::vector<std::string> names = m_Watch.Names();
            if (names.empty()) {
                CheckAll(share);
            } else {
                std::sort(names.begin(), names.end());
                names.erase(std::unique(names.begin(), names.end()), names.end());
                for (const std::string& fileName : names) CheckFile(share, fileName);
            }
        }
        std::vector<std::string> added;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            added.swap(m_NewNames);
        }
        for (const std::string& name : added) {
            if (IsPresenceName(name)) {
                for (const std::string& presence : share.PresenceNames())
                    CheckFile(share, EscapeKivLinkName(presence) + KivLinkPresenceSuffix);
            } else {
                CheckFile(share, EscapeKivLinkName(name) + KivLinkPropertySuffix);
            }
        }
    }
    m_Watch.Close();
}

void TKivLinkMediaSac::CheckAll(const TKivLinkShare& share) {
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        names.assign(m_Subscribed.begin(), m_Subscribed.end());
        m_NewNames.clear();
    }
    bool presence = false;
    for (const std::string& name : names) {
        if (IsPresenceName(name))
            presence = true;
        else
            CheckFile(share, EscapeKivLinkName(name) + KivLinkPropertySuffix);
    }
    if (presence) {
        for (const std::string& name : share.PresenceNames())
            CheckFile(share, EscapeKivLinkName(name) + KivLinkPresenceSuffix);
    }
}

void TKivLinkMediaSac::CheckFile(const TKivLinkShare& share, const std::string& fileName) {
    std::string name;
    TKivLinkShare::TFileKind kind = TKivLinkShare::ClassifyFileName(fileName, name);
    if (kind == TKivLinkShare::TFileKind::Other)
        return;
    std::string eventName;
    std::vector<uint8_t> value;
    uint64_t sequence;
    TGUID writer;
    if (kind == TKivLinkShare::TFileKind::Property) {
        if (!Subscribed(name))
            return;
        TKivLinkRecord record;
        if (!TKivLinkShare::ReadRecordFile(share.Folder() + "/" + fileName, record))
            return;
        eventName = name;
        value = std::move(record.Value);
        sequence = record.Sequence;
        writer = record.Writer;
    } else {
        TKivLinkPresence presence;
        if (!share.ReadPresence(name, presence))
            return;
        eventName = KivLinkPresenceStateName(presence.State);
        if (!Subscribed(eventName))
            return;
        value.assign(name.begin(), name.end());
        sequence = presence.Sequence;
        writer = presence.Writer;
    }
    // Presence keeps one entry per state, so a quick "ClientConnected" is not
    // swallowed by the "ClientAlive" after it.
    std::string key = kind == TKivLinkShare::TFileKind::Property ? fileName : fileName + "\n" + eventName;
    auto delivered = m_Delivered.find(key);
    if (delivered != m_Delivered.end() && delivered->second.first == sequence &&
        delivered->second.second == writer)
        return;
    // A participant beats "ClientAlive" every second only to stay present:
    // subscribers hear it once after each hello of the participant, and are
    // not woken once a second.
    if (kind == TKivLinkShare::TFileKind::Presence) {
        if (eventName == "ClientAlive" && delivered != m_Delivered.end() &&
            delivered->second.second == writer)
            return;
        if (eventName != "ClientAlive")
            m_Delivered.erase(fileName + "\nClientAlive");
    }
    m_Delivered[key] = {sequence, writer};
    if (writer == KivLinkClientId())
        return;
    Queue(key, TPending{eventName, std::move(value)});
}

void TKivLinkMediaSac::Queue(const std::string& key, TPending pending) {
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_Pending.find(key);
        if (it == m_Pending.end()) {
            m_Order.push_back(key);
            m_Pending.emplace(key, std::move(pending));
        } else {
            it->second = std::move(pending);
        }
        if (!m_Posted) {
            m_Posted = true;
            post = true;
        }
    }
    if (post && !Platform::PostMessage(m_Window.Handle(), DeliverMessage, 0, 0)) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Posted = false;
    }
}

void TKivLinkMediaSac::HandleMessage(Platform::TMessage& message) {
    if (message.Msg != DeliverMessage)
        return;
    std::vector<std::string> order;
    std::map<std::string, TPending> pending;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        order.swap(m_Order);
        pending.swap(m_Pending);
        m_Posted = false;
    }
    std::shared_ptr<bool> alive = m_Alive;
    for (const std::string& key : order) {
        if (!*alive)
            return;
        TPending& item = pending[key];
        TKivlinkMediaSacStream stream(item.Value.data(), item.Value.size());
        if (OnChange)
            OnChange(this, item.Name, stream);
    }
}
