// A stand-in music centre for tests and for trying the suite by hand.
//
//   KivCentreSim [--share <folder>] [--poll] [--heartbeat-ms <n>] [--watch <name>]...
//
// It plays the centre's side of the share's channel (docs/device-protocol.md)
// on the share's root folder (default: the configured music centre's share):
// beats the centre's heartbeat, publishes "SoftwareVersionsEx" and
// "MacIPAdress" at start and whenever a client connects, and answers the
// suite's "PhotoFileChanged" and "NetMusicFileChanged" with the matching
// "...Collection" property carrying the same bytes.
//
// Steering (one command a line on standard input; each answers one line):
//   send <name> [<text>]   publish a property          -> "sent <name>" / "failed <name>"
//   sendfile <name> <path> publish a file's bytes (binary values) -> the same
//   burst <name> <count>   publish "1".."count" quickly -> "burst-done <name> <count>"
//   watch <name>           subscribe to a property      -> "watching <name>"
//   lose                   stop beating, as a pulled cable would -> "lost"
//   restart                beat again and republish     -> "restarted"
//   ping                                                -> "pong"
//   quit                   say "ClientDisconnected" and end
// Reports: "ready <share>" once running, "got <name> <size> <text>" for every
// value it receives (text cut at 64 bytes), "job-stopped" when its watch ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "KivMediaCommunication/KivLinkPresence.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/FolderWatch.h"

namespace {

const char* const SoftwareVersions = "KivSound 5=5.2.0.118\nKivMedia 1=1.4.2.7\n";
const char* const MacIp = "MAC=02:00:00:4B:49:56\nIP=127.0.0.1\n";

class TCentre : public TObject {
public:
    // watched: more properties to subscribe to before the first beat, so that
    // nothing a client says once it sees the centre can be missed.
    TCentre(const std::string& share, bool poll, uint32_t heartbeatMs, std::vector<std::string> watched)
        : m_Share(share),
          m_Watched(std::move(watched)),
          m_HeartbeatMs(heartbeatMs),
          m_Heartbeat(KivLinkCentrePresenceName, TKivLinkRole::Centre) {
        m_Sac.SetShareFolder(share);
        if (poll)
            m_Sac.SetWatchMode(Platform::TFolderWatchMode::Poll);
        m_Sac.OnChange = TKivLinkMediaSacChangeEvent::Bind(this, &TCentre::Changed);
        m_Sac.OnJobStopped = TNotifyEvent::Bind(this, &TCentre::JobStopped);
    }

    bool Start() {
        // The centre owns its share: make the root folder when missing.
        std::error_code error;
        std::filesystem::create_directories(m_Share, error);
        for (const char* name : {"ClientConnected", "ClientDisconnected", "PhotoFileChanged",
                                 "NetMusicFileChanged", "DatabaseXVMFavoritesChanged"})
            m_Sac.Add(name);
        for (const std::string& name : m_Watched) m_Sac.Add(name);
        m_Heartbeat.Start(m_Share, m_HeartbeatMs);
        Publish();
        return m_Sac.JobActive();
    }

    // One command line; false ends the program.
    bool Command(const std::string& line) {
        std::istringstream in(line);
        std::string verb, name;
        in >> verb >> name;
        if (verb == "send") {
            std::string text;
            std::getline(in, text);
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            Say((Send(name, text) ? "sent " : "failed ") + name);
        } else if (verb == "sendfile") {
            std::string path;
            std::getline(in, path);
            if (!path.empty() && path[0] == ' ')
                path.erase(0, 1);
            std::ifstream file(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            Say((file && Send(name, bytes) ? "sent " : "failed ") + name);
        } else if (verb == "burst") {
            int count = 0;
            in >> count;
            for (int i = 1; i <= count; ++i) Send(name, std::to_string(i));
            Say("burst-done " + name + " " + std::to_string(count));
        } else if (verb == "watch") {
            m_Sac.Add(name);
            Say("watching " + name);
        } else if (verb == "lose") {
            m_Heartbeat.Stop(TKivLinkHeartbeat::TStopKind::Silent);
            Say("lost");
        } else if (verb == "restart") {
            m_Heartbeat.Start(m_Share, m_HeartbeatMs);
            Publish();
            m_Sac.RemoveCurrentJob();
            Say("restarted");
        } else if (verb == "ping") {
            Say("pong");
        } else if (verb == "quit") {
            m_Heartbeat.Stop(TKivLinkHeartbeat::TStopKind::SayDisconnected);
            return false;
        } else if (!verb.empty()) {
            Say("unknown " + verb);
        }
        return true;
    }

private:
    static void Say(const std::string& text) { std::cout << text << std::endl; }

    bool Send(const std::string& name, const std::string& text) {
        TKivlinkMediaSacStream stream(text.data(), text.size());
        return m_Sac.Notify(name, stream);
    }

    void Publish() {
        Send("SoftwareVersionsEx", SoftwareVersions);
        Send("MacIPAdress", MacIp);
    }

    void Changed(TObject*, const std::string& name, TKivlinkMediaSacStream& stream) {
        std::string text(reinterpret_cast<const char*>(stream.Memory()),
                         static_cast<size_t>(stream.GetSize()));
        std::string shown = text.substr(0, 64);
        for (char& c : shown)
            if (c == '\n' || c == '\r')
                c = ' ';
        Say("got " + name + " " + std::to_string(text.size()) + " " + shown);
        if (name == "ClientConnected")
            Publish();
        else if (name == "PhotoFileChanged")
            Send("PhotoFileCollection", text);
        else if (name == "NetMusicFileChanged")
            Send("NetMusicFileCollection", text);
    }

    void JobStopped(TObject*) { Say("job-stopped"); }

    std::string m_Share;
    std::vector<std::string> m_Watched;
    uint32_t m_HeartbeatMs;
    TKivLinkHeartbeat m_Heartbeat;
    TKivLinkMediaSac m_Sac;
};

}  // namespace

int main(int argc, char** argv) {
    std::string share;
    bool poll = false;
    uint32_t heartbeatMs = KivLinkHeartbeatIntervalMs;
    std::vector<std::string> watched;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--share" && i + 1 < argc)
            share = argv[++i];
        else if (arg == "--poll")
            poll = true;
        else if (arg == "--heartbeat-ms" && i + 1 < argc)
            heartbeatMs = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--watch" && i + 1 < argc)
            watched.emplace_back(argv[++i]);
        else {
            std::cerr
                << "usage: KivCentreSim [--share <folder>] [--poll] [--heartbeat-ms <n>] [--watch <name>]..."
                << std::endl;
            return 2;
        }
    }
    if (share.empty())
        share = TKivLinkShare::DefaultShareFolder();
    if (share.empty() || heartbeatMs == 0) {
        std::cerr << "KivCentreSim: no share folder (configure the music centre's share or pass --share)"
                  << std::endl;
        return 2;
    }
    TCentre centre(share, poll, heartbeatMs, std::move(watched));
    if (!centre.Start()) {
        std::cerr << "KivCentreSim: cannot use the share " << share << std::endl;
        return 1;
    }
    std::cout << "ready " << share << std::endl;

    std::string buffer;
    int watch = 0;
    watch = Platform::AddFdWatch(STDIN_FILENO, [&] {
        char chunk[4096];
        ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // Without commands the centre simply goes on until it is ended.
            Platform::RemoveFdWatch(watch);
            return;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!centre.Command(line)) {
                Platform::PostQuitMessage(0);
                return;
            }
        }
    });
    return Platform::RunMessageLoop();
}
