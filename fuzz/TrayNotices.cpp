// The tray's readers of outside bytes: the music centre's file notices (the
// Sac's "NetMusicFileChanged" / "PhotoFileChanged" values) and the sync
// records the browsers send to "Tray". Nothing may read past the input, and
// a change that comes out must be the one line the notice held, with at most
// the share's root replaced.
//
// Input: byte 0 picks the reader (0-2 a notice name, 3 "ipcSyncCommand", 4
// "ipcSyncCommands", 5 "ipcSyncRegistration"); the rest is the value.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Tray/App/TraySac.h"
#include "Tray/Sync/SyncRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const char* const Names[] = {"NetMusicFileChanged", "PhotoFileChanged", "MacIPAdress"};
    const uint8_t pick = data[0] % 6;
    std::span<const uint8_t> value(data + 1, size - 1);
    if (pick < 3) {
        TKivlinkMediaSacStream stream(value.data(), value.size());
        const auto change = ReadDeviceFileChange(Names[pick], stream, "X:\\share\\");
        if (change && pick == 2)
            std::abort();
        // One line at most as long as the notice, plus the root it may take.
        if (change && change->DevicePath.size() > value.size() + 10)
            std::abort();
    } else if (pick == 3) {
        const auto command = SyncRecords::ReadCommand(value);
        if (command && (command->ClientPath.size() > 255 || command->DevicePath.size() > 255))
            std::abort();
    } else if (pick == 4) {
        const auto batch = SyncRecords::ReadBatch(value);
        if (batch && batch->Pairs.size() * SyncRecords::EntrySize + SyncRecords::BatchHeadSize > value.size())
            std::abort();
    } else {
        SyncRecords::ReadRegistration(value);
    }
    return 0;
}
