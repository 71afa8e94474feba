#include "Photo/PhotoGUI/App/IvaZozur.h"

TIvaZozur::TIvaZozur(TComponent* owner) : TIpcPcGUISource(owner) {
    TKivIpcClient* client = GetClient();
    client->SetClientName(ClientName);
    client->SetClientTypes(std::string(ClientName) + ";" + client->GetClientTypes());
    SetSoundProcessing(SoundProcessingValue);
}

bool TIvaZozur::IsAcceptedSender(int32_t sender) {
    const uint32_t code = static_cast<uint32_t>(sender);
    return code < 3 || (code >= 5 && code <= 7);
}

void TIvaZozur::DispatchKey(TObject* sender, PKivIpcMessage message) {
    // The record comes from another process: its length is checked before
    // its first field is read.
    if (message->Size != sizeof(TIpcSourceKey))
        return;
    const TIpcSourceKey key = CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(message));
    if (IsAcceptedSender(key.Sender))
        TIpcPcGUISource::DispatchKey(sender, message);
}
