#pragma once
// A bus whose internal operations tests may call, and which records what the
// seams of the message layer were asked to do.

#include <vector>

#include "SharedIpc/KivIPC.h"

class TTestIpc : public TKivIpc {
public:
    using TKivIpc::AddClientRecord;
    using TKivIpc::Alloc;
    using TKivIpc::BodyRoot;
    using TKivIpc::CheckGeneration;
    using TKivIpc::FindClientRecord;
    using TKivIpc::FreeBlock;
    using TKivIpc::FreeClientRecord;
    using TKivIpc::Head;
    using TKivIpc::IsClientAlive;
    using TKivIpc::IsProcessAlive;
    using TKivIpc::ProcessOffset;
    using TKivIpc::PurgeDeadProcesses;
    using TKivIpc::Records;
    using TKivIpc::TKivIpc;

    // Name ids that NotifyClientDied was asked about, in order.
    std::vector<uint32_t> Died;
    // WM_KIVIPC_NOTIFY messages with LParam 0 that reached this process.
    int RemapRequests = 0;
    // Handle calls (handlers run and reply) but answer the send with 0, as a
    // caller whose send gave up just before the reply came would see it.
    bool DropCallResults = false;

    // The process records' ids and generations, in list order (group mutex held).
    std::vector<std::pair<uint32_t, uint32_t>> ProcessList() {
        std::vector<std::pair<uint32_t, uint32_t>> list;
        TKivIpcRecords records = Records();
        for (uint32_t offset = BodyRoot()->Processes; offset != 0; offset = records.Process(offset)->Next)
            list.emplace_back(records.Process(offset)->ProcessId, records.Process(offset)->Generation);
        return list;
    }

protected:
    Platform::LRESULT HandleCall(uint32_t callOffset) override {
        Platform::LRESULT result = TKivIpc::HandleCall(callOffset);
        return DropCallResults ? 0 : result;
    }
    void NotifyClientDied(uint32_t nameId) override {
        Died.push_back(nameId);
        TKivIpc::NotifyClientDied(nameId);
    }
    void WindowMessage(TObject* sender, Platform::TMessage& message, bool& handled) override {
        if (message.Msg == GetNotifyMessage() && message.LParam == 0 && message.WParam == GetProcessId())
            ++RemapRequests;
        TKivIpc::WindowMessage(sender, message, handled);
    }
};
