// A separate process with one message window, steered by the messaging tests.

#include "MessagePeer.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "Platform/Messaging/Messaging.h"

namespace {

using namespace Platform;

class TPeer : public TMessageHandler {
public:
    void HandleMessage(TMessage& m) override {
        switch (m.Msg) {
            case MessagePeer::Echo:
                m.Result = static_cast<LRESULT>(m.WParam) + m.LParam;
                break;
            case MessagePeer::Sleep:
                std::this_thread::sleep_for(std::chrono::milliseconds(m.WParam));
                m.Result = 7;
                break;
            case MessagePeer::EarlyReply:
                ReplyMessage(static_cast<LRESULT>(m.WParam));
                std::this_thread::sleep_for(std::chrono::milliseconds(m.LParam));
                m_EarlyDone = true;
                m.Result = -1;
                break;
            case MessagePeer::CallBack:
                m.Result = SendMessage(static_cast<TWindowHandle>(m.WParam), MessagePeer::CallBackMsg,
                                       static_cast<WPARAM>(m.LParam), 0) +
                           1;
                break;
            case MessagePeer::PostBack:
                m.Result = PostMessage(static_cast<TWindowHandle>(m.WParam), MessagePeer::PostBackMsg,
                                       static_cast<WPARAM>(m.LParam), 0);
                break;
            case MessagePeer::Add:
                m_Sum += static_cast<int64_t>(m.WParam);
                ++m_Posts;
                break;
            case MessagePeer::Query:
                m.Result = m_Sum * 1000 + m_Posts + (m_EarlyDone ? 1000000 : 0);
                break;
        }
    }

private:
    int64_t m_Sum = 0;
    int64_t m_Posts = 0;
    bool m_EarlyDone = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    TPeer peer;
    TMessageWindow window;
    if (!window.Create(peer))
        return 3;
    std::string line = std::to_string(window.Handle());
    for (int i = 2; i < argc; ++i) line += " " + std::to_string(RegisterWindowMessage(argv[i]));
    std::string path = argv[1];
    std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (f == nullptr)
        return 4;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        return 5;
    return RunMessageLoop();
}
