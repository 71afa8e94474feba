// The programs around a browser's bus node, in a process of their own, for
// the node tests: the player front end's "SourceControl", the panel
// "Velmor", the navigator "ZeVovodadez" and the tray agent "Tray". Arguments
// are "key=value" words:
//
//   group=G status=S roles=<comma list of control, velmor, navigator, tray,
//                                system>
//   gui=<shown>,<window>,<value>,<above>   Velmor's and the navigator's "GUI"
//   edge=<n>          Velmor answers "EdgeWindows" with n bytes 1, 2, 3, ...
//   timeout=<active>,<reset>  the navigator's "DisplayTimeout" property
//   reply=ok|short|none       what "Tray" answers a batch (0 as 4 bytes,
//                             2 bytes, nothing)
//   die=<n>           "Tray" ends with SIGKILL on the n-th batch, unanswered
//
// Every client records what reaches it, in arrival order, as
// "<client> <command> <sender> <size> <hex payload>"; a call is marked
// "call". Batches are recorded as "<client> Batch <n> <size>" and written to
// <status>.batch<n>. The test steers a peer with the notification "Do" to
// any of its clients: "<call|notify|gui>\0<target>\0<command>\0<payload>"; a
// call is recorded as "Reply <command> <answered> <size> <hex reply>", "prop"
// reads the target's property <command> and records "Property <command>
// <found> <hex value>", "gui"
// sets the client's "GUI" from the payload and announces "OnGUI".
//
// The status file is replaced whole on every change; its first line is
// "ready pid=<pid>". The peer runs until <status>.quit appears (at most 60 s).

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"
#include "SharedIpc/KivIpcClient.h"

namespace {

std::string g_Status;
std::string g_Text;
std::map<std::string, std::string> g_Args;
int g_Batches = 0;

void Record(const std::string& line) {
    g_Text += line + "\n";
    std::string temp = g_Status + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << g_Text;
    }
    std::filesystem::rename(temp, g_Status);
}

std::string Hex(const void* data, uint32_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) {
        text += digits[p[i] >> 4];
        text += digits[p[i] & 15];
    }
    return text.empty() ? "-" : text;
}

std::vector<int32_t> Numbers(const std::string& text) {
    std::vector<int32_t> values;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) values.push_back(static_cast<int32_t>(std::stol(part)));
    return values;
}

class TPeerClient : public TObject {
public:
    TPeerClient(TKivIpc& ipc, const std::string& name) : m_Ipc(ipc), m_Name(name) {
        m_Client.SetClientName(name);
        m_Client.OnDispatch = TKivIpcDispatchEvent::Bind(this, &TPeerClient::Any);
        m_Client.AddCommand("Do", TKivIpcDispatchEvent::Bind(this, &TPeerClient::Do));
    }
    ~TPeerClient() override { m_Client.SetIpc(nullptr); }
    void Join() { m_Client.SetIpc(&m_Ipc); }
    TKivIpcClient& Client() { return m_Client; }
    uint32_t Id(const std::string& name) { return m_Ipc.NameToId(name); }
    void SetGui(const std::vector<int32_t>& fields) {
        uint8_t gui[72] = {};
        int32_t shown = fields.size() > 0 ? fields[0] : 0, window = fields.size() > 1 ? fields[1] : 0,
                value = fields.size() > 2 ? fields[2] : 0, above = fields.size() > 3 ? fields[3] : 0;
        std::memcpy(gui, &shown, 4);
        std::memcpy(gui + 4, &window, 4);
        std::memcpy(gui + 8, &value, 4);
        std::memcpy(gui + 68, &above, 4);
        m_Ipc.SetProperty(m_Client.GetNameId(), Id("GUI"), gui, sizeof gui);
    }

    void Any(TObject*, PKivIpcMessage message) {
        std::string command = m_Ipc.IdToName(message->Command);
        std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
        bool call = !TKivIpcClient::IsNotification(message);
        if (command == "ipcSyncCommands") {
            Batch(message);
            return;
        }
        Record(m_Name + " " + command + " " + m_Ipc.IdToName(message->Sender) + " " +
               std::to_string(message->Size) + " " + Hex(payload.data(), message->Size) +
               (call ? " call" : ""));
        if (!call)
            return;
        if (command == "EdgeWindows") {
            std::vector<uint8_t> edges(std::stoul(g_Args["edge"].empty() ? "16" : g_Args["edge"]));
            for (size_t i = 0; i < edges.size(); ++i) edges[i] = static_cast<uint8_t>(i + 1);
            m_Client.Reply(message, edges.data(), static_cast<uint32_t>(edges.size()));
        } else if (command == "ipcSyncRegistration" || command.rfind("Key", 0) == 0) {
            int32_t answer = command == "ipcSyncRegistration" ? 0 : 1;
            m_Client.Reply(message, &answer, sizeof answer);
        }
    }

    void Batch(PKivIpcMessage message) {
        ++g_Batches;
        std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
        std::string file = g_Status + ".batch" + std::to_string(g_Batches);
        {
            std::ofstream out(file + ".tmp", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(payload.data()),
                      static_cast<std::streamsize>(payload.size()));
        }
        std::filesystem::rename(file + ".tmp", file);
        Record(m_Name + " Batch " + std::to_string(g_Batches) + " " + std::to_string(message->Size));
        if (!g_Args["die"].empty() && std::stoi(g_Args["die"]) == g_Batches)
            std::raise(SIGKILL);
        const std::string& reply = g_Args["reply"];
        if (reply == "none")
            return;
        if (reply == "short") {
            uint8_t two[2] = {};
            m_Client.Reply(message, two, sizeof two);
            return;
        }
        int32_t zero = 0;
        m_Client.Reply(message, &zero, sizeof zero);
    }

    void Do(TObject*, PKivIpcMessage message) {
        std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
        std::string text(payload.begin(), payload.end());
        size_t a = text.find('\0');
        size_t b = a == std::string::npos ? a : text.find('\0', a + 1);
        size_t c = b == std::string::npos ? b : text.find('\0', b + 1);
        if (c == std::string::npos)
            return;
        std::string how = text.substr(0, a), target = text.substr(a + 1, b - a - 1),
                    command = text.substr(b + 1, c - b - 1);
        const uint8_t* bytes = payload.data() + c + 1;
        auto size = static_cast<uint32_t>(payload.size() - c - 1);
        if (how == "notify") {
            m_Client.Notify(Id(target), Id(command), bytes, size);
        } else if (how == "prop") {
            void* data = nullptr;
            uint32_t dataSize = 0;
            bool found = m_Client.GetIpc()->GetProperty(Id(target), Id(command), data, dataSize);
            Record("Property " + command + " " + std::to_string(found ? 1 : 0) + " " +
                   Hex(data, data ? dataSize : 0));
            TKivIpc::FreeData(data);
        } else if (how == "gui") {
            std::vector<int32_t> fields(4, 0);
            for (size_t i = 0; i < 4 && (i + 1) * 4 <= size; ++i) std::memcpy(&fields[i], bytes + 4 * i, 4);
            SetGui(fields);
            m_Client.Notify(0, Id("OnGUI"), nullptr, 0);
        } else {
            void* reply = nullptr;
            uint32_t replySize = 0;
            bool answered = m_Client.Call(Id(target), Id(command), bytes, size, reply, replySize);
            Record("Reply " + command + " " + std::to_string(answered ? 1 : 0) + " " +
                   std::to_string(replySize) + " " + Hex(reply, reply ? replySize : 0));
            TKivIpcClient::FreeData(reply);
        }
    }

private:
    TKivIpc& m_Ipc;
    std::string m_Name;
    TKivIpcClient m_Client{nullptr};
};

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        size_t equals = word.find('=');
        if (equals != std::string::npos)
            g_Args[word.substr(0, equals)] = word.substr(equals + 1);
    }
    g_Status = g_Args["status"];
    if (g_Status.empty())
        return 2;
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(g_Args["group"]);
    if (!ipc.Open()) {
        Record("open failed");
        return 1;
    }
    const std::map<std::string, std::string> names = {{"control", "SourceControl"},
                                                      {"velmor", "Velmor"},
                                                      {"navigator", "ZeVovodadez"},
                                                      {"tray", "Tray"},
                                                      {"system", "System"}};
    std::vector<std::unique_ptr<TPeerClient>> clients;
    for (const std::string& role : [] {
             std::vector<std::string> roles;
             std::stringstream in(g_Args["roles"]);
             std::string part;
             while (std::getline(in, part, ',')) roles.push_back(part);
             return roles;
         }()) {
        auto found = names.find(role);
        if (found == names.end())
            continue;
        auto client = std::make_unique<TPeerClient>(ipc, found->second);
        client->Join();
        if ((role == "velmor" || role == "navigator") && !g_Args["gui"].empty())
            client->SetGui(Numbers(g_Args["gui"]));
        if (role == "navigator" && !g_Args["timeout"].empty()) {
            std::vector<int32_t> timeout = Numbers(g_Args["timeout"]);
            timeout.resize(2);
            ipc.SetProperty(client->Client().GetNameId(), ipc.NameToId("DisplayTimeout"), timeout.data(), 8);
        }
        clients.push_back(std::move(client));
    }
    Record("ready pid=" + std::to_string(Platform::CurrentProcessId()));

    uint64_t deadline = Platform::MonotonicTicks() + 60000;
    while (!std::filesystem::exists(g_Status + ".quit") && Platform::MonotonicTicks() < deadline) {
        Platform::WaitMessage(20);
        Platform::ProcessMessages();
    }
    clients.clear();
    return 0;
}
