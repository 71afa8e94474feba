// A source of the panel in a process of its own: argv[1] the bus group,
// argv[2] the node's name. It opens and closes as the source control asks
// (the node's standard "Open" and "Close"); the notification "Gui" from any
// client makes it tell its proxies (type <name>"Proxy") its GUI record with
// the view state in the payload's first Int32. It prints "ready" once on the
// bus and runs until it is killed (at most 60 s).

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "SharedIpc/CustomNode.h"
#include "SharedIpc/KivIPC.h"

namespace {

class TPanelSource : public TCustomNode {
public:
    explicit TPanelSource(const std::string& name) : TCustomNode(nullptr), m_Name(name) {
        GetClient()->SetClientName(name);
        GetClient()->SetClientTypes("Source;PcSource");
        GetClient()->AddCommand("Gui", TKivIpcDispatchEvent::Bind(this, &TPanelSource::Gui));
    }
    bool GetOpened() const override { return m_Opened; }

protected:
    void DoOpen() override {
        m_Opened = true;
        TCustomNode::DoOpen();
    }
    void DoClose() override {
        m_Opened = false;
        TCustomNode::DoClose();
    }

private:
    void Gui(TObject*, PKivIpcMessage message) {
        int32_t gui[20] = {};
        if (message->Size >= 4)
            std::memcpy(&gui[3], KivIpcLayout::MessagePayload(message).data(), 4);
        TKivIpc* ipc = GetIpc();
        GetClient()->NotifyAll({ipc->NameToId(m_Name + "Proxy")}, ipc->NameToId("OnGUI"), gui, sizeof gui);
    }

    std::string m_Name;
    bool m_Opened = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(argv[1]);
    if (!ipc.Open())
        return 1;
    auto* node = new TPanelSource(argv[2]);
    node->SetIpc(&ipc);
    std::cout << "ready" << std::endl;
    uint64_t deadline = Platform::MonotonicTicks() + 60000;
    while (Platform::MonotonicTicks() < deadline) {
        Platform::WaitMessage(20);
        Platform::ProcessMessages();
    }
    node->SetIpc(nullptr);
    TObject::Free(node);
    return 0;
}
