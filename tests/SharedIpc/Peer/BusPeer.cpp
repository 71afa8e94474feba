// A second process on the bus, steered by its command line; it reports through a
// status file that it replaces whole (written aside, then renamed), so the test
// never reads half a report.
//
//   kiv_bus_peer names  <group> <status> <name>...  open; once <status>.go exists,
//                                                   look names up, close
//   kiv_bus_peer client <group> <status> <name>     open, add a client record, idle
//   kiv_bus_peer idle   <group> <status>            open, idle; reports remaps
//   kiv_bus_peer grow   <group> <status>            open, grow the body, idle, close
//   kiv_bus_peer open   <group> <status>            try to open, report, close
//   kiv_bus_peer hold   <group> <status>            open keeping the group mutex, idle
//   kiv_bus_peer half   <group> <status> <case>     open, take the group mutex, leave one change
//                                                   of the body half done (see HalfChange), idle
//                                                   holding the mutex, as a process killed there
//   kiv_bus_peer bus    <group> <status> <name> [types]  a client that logs what it
//                                                   receives and answers test commands
//                                                   (PeerClient.cpp)
//   kiv_bus_peer node   <group> <status>            a node "PeerNode" (PeerClient.cpp)
//   kiv_bus_peer serve  <group> <status> <name> <log>  a program that start tests
//                                                   start: takes its instance lock,
//                                                   appends "started" to log, attaches
//   kiv_bus_peer exit   ...                         a started program that ends at once
//   kiv_bus_peer lock   <group> <status>            reports LockInstance, idles
//   kiv_bus_peer start  <group> <status> <name>     StartClient(name), reports, idles
//   kiv_bus_peer storm  <group> <status> <name> <n> a member of a kill storm among the
//                                                   clients Storm0..Storm<n-1> (PeerClient.cpp)
//
// Idle modes run the message loop until the file <status>.quit appears (or for
// at most 60 s, so a lost test never leaves a peer behind).

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "TestIpc.h"

namespace {

void Report(const std::string& path, const std::string& text) {
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
    }
    std::filesystem::rename(temp, path);
}

class TDamageWatch : public TObject {
public:
    void Damaged(TObject*) { Seen = true; }
    bool Seen = false;
};

std::string State(TTestIpc& ipc) {
    return "id=" + std::to_string(ipc.GetProcessId()) + " gen=" + std::to_string(ipc.GetMappedGeneration()) +
           " remaps=" + std::to_string(ipc.RemapRequests) + "\n";
}

void Idle(TTestIpc& ipc, const std::string& status) {
    uint64_t deadline = Platform::MonotonicTicks() + 60000;
    std::string last;
    while (!std::filesystem::exists(status + ".quit") && Platform::MonotonicTicks() < deadline) {
        Platform::WaitMessage(20);
        Platform::ProcessMessages();
        std::string now = State(ipc);
        if (now != last)
            Report(status, "ready " + now);
        last = now;
    }
}

}  // namespace

int RunClientPeer(const std::string& mode, int argc, char** argv);

namespace {

uint32_t Word(TTestIpc& ipc, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, ipc.Records().Heap().OffsetToPointer(offset), 4);
    return value;
}

void SetWord(TTestIpc& ipc, uint32_t offset, uint32_t value) {
    std::memcpy(ipc.Records().Heap().OffsetToPointer(offset), &value, 4);
}

// The changes a process may be killed in the middle of (group mutex held,
// generation checked); the test process has a client "Tester". False for an
// unknown case.
bool HalfChange(TTestIpc& ipc, const std::string& change) {
    TKivIpcRecords records = ipc.Records();
    uint32_t tester = ipc.NameToId("Tester");
    if (change == "alloc") {
        // A record allocated, never linked.
        ipc.Alloc(100);
    } else if (change == "unlink") {
        // An allocation cut short: the first free node left the list, but
        // Used never counted it.
        uint32_t node = Word(ipc, 4);
        SetWord(ipc, 4, Word(ipc, node + 4));
    } else if (change == "dirty") {
        // A free cut short: a free node still holds bytes.
        SetWord(ipc, Word(ipc, 4) + 12, 0xDEADBEEF);
    } else if (change == "wake") {
        // A notification queued, its wake-up never posted.
        uint32_t offset = records.Heap().PointerToOffset(ipc.Alloc(KivIpcLayout::MessageRecordSize(0)));
        KivIpcLayout::TMessageRecord* message = records.Message(offset);
        message->Target = tester;
        message->Command = ipc.NameToId("Woken");
        message->Sender = tester;
        uint32_t* link = &records.Client(ipc.FindClientRecord(tester))->Queue;
        while (*link != 0) link = &records.Message(*link)->Link;
        *link = offset;
    } else if (change == "property") {
        // A property replaced halfway: the newer record is in, the older not out.
        uint32_t color = ipc.NameToId("Color");
        ipc.SetProperty(tester, color, "old", 3);
        uint32_t offset = records.Heap().PointerToOffset(ipc.Alloc(KivIpcLayout::PropertyRecordSize(3)));
        KivIpcLayout::TPropertyRecord* property = records.Property(offset);
        property->PropertyId = color;
        property->Size = 3;
        std::memcpy(records.PropertyData(offset).data(), "new", 3);
        KivIpcLayout::TClientRecord* client = records.Client(ipc.FindClientRecord(tester));
        property->Next = client->Properties;
        client->Properties = offset;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    std::string mode = argv[1];
    if (mode == "bus" || mode == "node" || mode == "serve" || mode == "exit" || mode == "lock" ||
        mode == "start" || mode == "storm")
        return RunClientPeer(mode, argc, argv);
    std::string status = argv[3];
    TTestIpc ipc(nullptr);
    ipc.SetGroupName(argv[2]);
    TDamageWatch watch;
    ipc.OnDamaged = TNotifyEvent::Bind(&watch, &TDamageWatch::Damaged);

    if (mode == "open") {
        bool opened = ipc.Open();
        Report(status, "open=" + std::to_string(opened) + " damaged=" + std::to_string(watch.Seen) + "\n");
        ipc.Close();
        return 0;
    }
    if (mode == "half" && argc >= 5) {
        if (!ipc.Open(true) || !HalfChange(ipc, argv[4])) {
            Report(status, "failed\n");
            return 1;
        }
        Idle(ipc, status);
        return 0;
    }
    if (mode == "hold") {
        // Joins and keeps the group mutex, as a process that dies inside a bus
        // operation would.
        if (!ipc.Open(true)) {
            Report(status, "failed\n");
            return 1;
        }
        Idle(ipc, status);
        ipc.Unlock();
        ipc.Close();
        return 0;
    }
    if (!ipc.Open()) {
        Report(status, "failed\n");
        return 1;
    }
    if (mode == "names") {
        Report(status, "ready id=" + std::to_string(ipc.GetProcessId()) + "\n");
        uint64_t deadline = Platform::MonotonicTicks() + 60000;
        while (!std::filesystem::exists(status + ".go") && Platform::MonotonicTicks() < deadline) {
            Platform::WaitMessage(20);
            Platform::ProcessMessages();
        }
        std::string text = "id=" + std::to_string(ipc.GetProcessId()) + "\n";
        for (int i = 4; i < argc; ++i) {
            uint32_t id = ipc.NameToId(argv[i]);
            text += std::string(argv[i]) + "=" + std::to_string(id) + " " + ipc.IdToName(id) + "\n";
        }
        ipc.Close();
        Report(status, text);
        return 0;
    }
    if (mode == "client" && argc >= 5) {
        uint32_t nameId = ipc.NameToId(argv[4]);
        std::vector<uint32_t> types = {ipc.NameToId("PeerType"), ipc.NameToId("OtherType")};
        ipc.Lock(-1);
        ipc.CheckGeneration();
        uint32_t client = ipc.AddClientRecord(nameId, types);
        // A property and a queued message, which the purge must free with it.
        uint32_t property =
            ipc.Records().Heap().PointerToOffset(ipc.Alloc(KivIpcLayout::PropertyRecordSize(5)));
        uint32_t message =
            ipc.Records().Heap().PointerToOffset(ipc.Alloc(KivIpcLayout::MessageRecordSize(7)));
        TKivIpcRecords records = ipc.Records();
        records.Property(property)->PropertyId = nameId;
        records.Property(property)->Size = 5;
        records.Message(message)->Size = 7;
        records.Client(client)->Properties = property;
        records.Client(client)->Queue = message;
        ipc.Unlock();
        Idle(ipc, status);
        ipc.Close();
        return 0;
    }
    if (mode == "grow") {
        for (int i = 0; ipc.GetMappedGeneration() < 2 && i < 1000; ++i)
            ipc.NameToId("grown-name-" + std::to_string(i) + std::string(200, 'x'));
        ipc.NameToId("grown-name-0");
        Report(status, "grown gen=" + std::to_string(ipc.GetMappedGeneration()) + "\n");
        uint64_t deadline = Platform::MonotonicTicks() + 60000;
        while (!std::filesystem::exists(status + ".quit") && Platform::MonotonicTicks() < deadline) {
            Platform::WaitMessage(20);
            Platform::ProcessMessages();
        }
        ipc.Close();
        Report(status, "closed\n");
        return 0;
    }
    if (mode == "idle") {
        Idle(ipc, status);
        ipc.Close();
        return 0;
    }
    return 2;
}
