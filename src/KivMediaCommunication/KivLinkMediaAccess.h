#pragma once
// Unit Kivlinkmediaaccess: properties and notifications of the music centre's
// channel (the files of KivLinkShare.h in the share's ".kivlink" folder).
//
// TKivLinkMediaSac subscribes to properties by name (Add), publishes new
// values (Notify) and reads the current value (GetProperty). A job of its own
// (TKivCustomJobControl) watches the folder on a worker thread, with inotify
// where the share's file system delivers events and otherwise by polling the
// change counter every 500 ms (SetWatchMode forces polling; so does the
// environment variable KIV_LINK_POLL=1). Values reach OnChange on the owner's
// thread, through its message loop:
// - a value arrives once: a record whose sequence number and writer were
//   delivered already is not delivered again, and records this process wrote
//   are never reported back to it;
// - a subscriber never misses the last value: values that arrive while the
//   owner is busy coalesce to the newest per property, and Add delivers the
//   current value of a property that has one;
// - records that fail their checks (KivLinkRecord.h) are ignored with a trace.
// The presence names "ClientConnected", "ClientAlive" and
// "ClientDisconnected" report other participants' heartbeats; the stream then
// holds the participant's presence name. "ClientAlive" comes once after each
// "ClientConnected" of a participant, not with every beat.
//
// The job stops by itself when the share or its folder goes away; OnJobStopped
// then runs on the owner's thread, and RemoveCurrentJob starts a new job,
// which reads every subscribed property once and delivers its current value.
//
// Thread: the owner's thread (the one that created the object) for every call.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMediaJobs.h"
#include "KivMediaCommunication/KivLinkShare.h"
#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/FolderWatch.h"

// A property value's bytes.
class TKivlinkMediaSacStream : public TMemoryStream {
public:
    TKivlinkMediaSacStream() = default;
    TKivlinkMediaSacStream(const void* data, size_t size);
};

// A string list exchanged as a property value: its stream form is its text
// (one line per item), so LoadFromStream/SaveToStream of TStringList apply.
class TSacStringList : public TStringList {};

// OnChange(Sender, Name, Stream): Stream holds the value (read from position
// 0) and belongs to the caller; it is valid during the call only.
using TKivLinkMediaSacChangeEvent =
    TMethod<void(TObject* Sender, const std::string& Name, TKivlinkMediaSacStream& Stream)>;

class TKivLinkMediaSac : public TKivComponent, private Platform::TMessageHandler {
public:
    explicit TKivLinkMediaSac(TComponent* owner = nullptr);
    ~TKivLinkMediaSac() override;

    // The share's root folder (native); by default the configured music
    // centre's share (TKivLinkShare::DefaultShareFolder). Takes effect at the
    // next job start.
    void SetShareFolder(const std::string& nativeFolder);
    // Polling instead of events, from the next job start.
    void SetWatchMode(Platform::TFolderWatchMode mode);

    // Subscribes to the property (starting the job when none runs) and
    // delivers its current value when there is one.
    void Add(const std::string& Name);
    // Publishes a new value (empty without a stream); false when it could not
    // be written. Readers in other processes get it once.
    bool Notify(const std::string& Name);
    bool Notify(const std::string& Name, TStream& Stream);
    bool Notify(const std::string& Name, const void* Data, size_t Size);
    // The property's current value (Stream cleared and filled, position 0);
    // false when there is none or it was refused.
    bool GetProperty(const std::string& Name, TStream& Stream);
    // Ends the current job (if any) and starts a new one.
    void RemoveCurrentJob();
    // A job runs.
    bool JobActive() const;
    // The job watches by events (false: it polls, or no job runs).
    bool UsesEvents() const;

    TKivLinkMediaSacChangeEvent OnChange;
    TNotifyEvent OnJobStopped;

private:
    struct TPending {
        std::string Name;  // the event's name
        std::vector<uint8_t> Value;
    };

    // The job's two ends, forwarded to the Sac.
    class TWatchJob : public TKivJobDispatch {
    public:
        explicit TWatchJob(TKivLinkMediaSac& sac) : m_Sac(sac) {}
        void Run(TKivCustomJobControl& control, int64_t param, void* data) override;
        void Finished(TKivCustomJobControl& control, int64_t param, void* data, bool canceled) override;

    private:
        TKivLinkMediaSac& m_Sac;
    };

    void StartJob();
    void StopJob();
    // The watch loop on the worker thread.
    void RunWatch(TKivCustomJobControl& control);
    void JobFinished(bool canceled);
    // Owner's thread: delivers what the worker queued.
    void HandleMessage(Platform::TMessage& message) override;

    // Worker: reads one file of the folder and queues it when new.
    void CheckFile(const TKivLinkShare& share, const std::string& fileName);
    void CheckAll(const TKivLinkShare& share);
    void Queue(const std::string& key, TPending pending);
    bool Subscribed(const std::string& name);

    std::string m_ShareFolder;
    Platform::TFolderWatchMode m_Mode;
    Platform::TFolderWatch m_Watch;  // used by the worker; Interrupt from the owner
    TWatchJob m_Dispatch{*this};
    std::unique_ptr<TKivCustomJobControl> m_Job;
    Platform::TMessageWindow m_Window;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);

    mutable std::mutex m_Lock;
    std::set<std::string> m_Subscribed;         // guarded by m_Lock
    std::vector<std::string> m_NewNames;        // guarded: Add()ed since the worker looked
    std::vector<std::string> m_Order;           // guarded: keys of m_Pending in arrival order
    std::map<std::string, TPending> m_Pending;  // guarded: newest undelivered value per file
    bool m_Posted = false;                      // guarded: a delivery message is on its way
    bool m_UsesEvents = false;                  // guarded
    std::string m_JobShareFolder;               // guarded: what StartJob handed the worker
    Platform::TFolderWatchMode m_JobMode = Platform::TFolderWatchMode::Auto;  // guarded
    bool m_Stopping = false;  // owner's thread: StopJob's own cancel is no stop to report
    // Worker only (reset by StartJob while no worker runs): per file, the
    // sequence number and writer delivered last.
    std::map<std::string, std::pair<uint64_t, TGUID>> m_Delivered;
};
