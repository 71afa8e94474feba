#pragma once
// TIvaZozur: KivPhoto's node on the bus, through which the player front end
// forwards the remote's keys. It is the browser's full node under the client
// name "VaZozur" (types "VaZozur;" + the inherited types), publishing
// "SoundProcessing" 1, with a stricter key filter: only key records of
// exactly 16 bytes from the Sender codes 0 to 2 and 5 to 7 reach the
// on-screen key layer; every other record is dropped without reply or log.
//
// Thread: the bus's thread, as every node.

#include "Browser/Nodes/IpcPcGUISource.h"

class TIvaZozur : public TIpcPcGUISource {
public:
    static constexpr const char* ClientName = "VaZozur";
    static constexpr int32_t SoundProcessingValue = 1;

    explicit TIvaZozur(TComponent* owner);

    // Whether a key record from this Sender code (read unsigned) passes.
    static bool IsAcceptedSender(int32_t sender);

protected:
    void DispatchKey(TObject* sender, PKivIpcMessage message) override;
};
