#pragma once
// What a client of a tray test receives on the bus: the command names in
// order.

#include <string>
#include <vector>

#include "SharedIpc/KivIpcClient.h"

class TTrayBusInbox : public TObject {
public:
    explicit TTrayBusInbox(TKivIpc* ipc) : m_Ipc(ipc) {}
    void Dispatch(TObject*, PKivIpcMessage message) { Commands.push_back(m_Ipc->IdToName(message->Command)); }
    bool Has(const std::string& command) const {
        for (const std::string& c : Commands)
            if (c == command)
                return true;
        return false;
    }
    std::vector<std::string> Commands;

private:
    TKivIpc* m_Ipc;
};
