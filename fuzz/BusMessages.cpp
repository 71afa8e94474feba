// Spoiled message traffic in a live bus group: the input becomes a queued
// record, a call record, a property record or a reply's private copy, whose
// sizes, links and offsets another process could have written. The bus must
// handle or refuse each (damage closes it; it is opened again for the next
// input) without a stray read or write in this process, and without a hang.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SharedIpc/KivIpcClient.h"

namespace {

class TFuzzIpc : public TKivIpc {
public:
    using TKivIpc::Alloc;
    using TKivIpc::CheckGeneration;
    using TKivIpc::FindClientRecord;
    using TKivIpc::HandleCall;
    using TKivIpc::Records;
    using TKivIpc::TKivIpc;
};

// Reads every payload byte and answers calls, as handlers do.
class THandler : public TObject {
public:
    void Dispatch(TObject* sender, PKivIpcMessage message) {
        uint32_t sum = 0;
        for (uint8_t byte : KivIpcLayout::MessagePayload(message)) sum += byte;
        static_cast<TKivIpcClient*>(sender)->Reply(message, &sum, sizeof sum);
    }
};

std::string g_Root;
TFuzzIpc* g_Ipc = nullptr;
TKivIpcClient* g_Client = nullptr;
THandler g_Handler;

bool Ready() {
    if (!g_Ipc->GetActive())
        g_Ipc->Open();
    return g_Ipc->GetActive() && g_Client->GetAttached();
}

// Copies bytes into a new body block; answers its offset (0: none).
uint32_t Place(const uint8_t* data, size_t size) {
    void* p = g_Ipc->Alloc(size);
    std::memcpy(p, data, size);
    return g_Ipc->Records().Heap().PointerToOffset(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/kivfuzz-bus-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    setenv("KIV_ROOT", pattern, 1);
    g_Root = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_Root, ignored);
    });
    g_Ipc = new TFuzzIpc(nullptr);
    g_Ipc->SetGroupName("FuzzBus");
    g_Client = new TKivIpcClient(nullptr);
    g_Client->SetClientName("Fuzz");
    g_Client->OnDispatch = TKivIpcDispatchEvent::Bind(&g_Handler, &THandler::Dispatch);
    g_Client->SetIpc(g_Ipc);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096 || !Ready())
        return 0;
    uint8_t mode = data[0] % 4;
    const uint8_t* bytes = data + 1;
    size_t length = size - 1;
    try {
        if (mode == 3) {
            // A private copy as a handler holds it, with a spoiled call link.
            std::vector<uint8_t> copy(length + 40, 0);
            std::memcpy(copy.data(), bytes, length);
            auto* message = reinterpret_cast<PKivIpcMessage>(copy.data());
            message->Size = static_cast<uint32_t>(copy.size() - 36);
            g_Client->Reply(message, bytes, static_cast<uint32_t>(length));
            return 0;
        }
        uint32_t offset = 0;
        {
            g_Ipc->Lock(-1);
            g_Ipc->CheckGeneration();
            offset = Place(bytes, length);
            uint32_t own = g_Ipc->FindClientRecord(g_Client->GetNameId());
            auto* client = g_Ipc->Records().Client(own);
            if (mode == 0) {
                client->Queue = offset;
            } else if (mode == 2) {
                client->Properties = offset;
            }
            g_Ipc->Unlock();
        }
        if (mode == 0) {
            g_Client->DrainQueue();
        } else if (mode == 1) {
            g_Ipc->HandleCall(offset);
            uint32_t link = 0;
            std::memcpy(&link, bytes, std::min<size_t>(4, length));
            g_Ipc->HandleCall(link);
        } else if (mode == 2) {
            void* property = nullptr;
            uint32_t propertySize = 0;
            uint32_t id = length >= 8 ? bytes[4] : 1;
            g_Ipc->GetProperty(g_Client->GetNameId(), id, property, propertySize);
            TKivIpc::FreeData(property);
            g_Ipc->SetProperty(g_Client->GetNameId(), id, bytes, static_cast<uint32_t>(length));
        }
        // Whatever is left must pass the walk every operation relies on, or the
        // group is damaged and starts afresh.
        if (g_Ipc->GetActive()) {
            g_Ipc->Lock(-1);
            g_Ipc->CheckGeneration();
            g_Ipc->Records().CheckAll();
            g_Ipc->Unlock();
        }
    } catch (const EKivDamaged&) {
        if (g_Ipc->GetActive()) {
            g_Ipc->Unlock();
            g_Ipc->Close();
        }
    } catch (const EKivException&) {
        if (g_Ipc->GetActive())
            g_Ipc->Close();
    }
    return 0;
}
