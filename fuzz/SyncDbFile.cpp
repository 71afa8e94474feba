// SyncDB.kiv is read back after crashes and full disks: any bytes must load
// to the records before the first damage, never crash, and what loaded must
// write back an image that loads to the same records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Tray/Sync/SyncDb.h"

namespace {

bool Same(const TDbRecord& a, const TDbRecord& b) {
    return a.ClientPath == b.ClientPath && a.DevicePath == b.DevicePath && a.DeviceTime == b.DeviceTime &&
           a.ClientTime == b.ClientTime && a.LastSyncDeviceTime == b.LastSyncDeviceTime &&
           a.LastSyncClientTime == b.LastSyncClientTime && a.ClientCrc == b.ClientCrc &&
           a.DeviceCrc == b.DeviceCrc && a.LastSyncCrc == b.LastSyncCrc && a.Updated == b.Updated &&
           a.Reserved == b.Reserved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TDbRecord> records;
    ParseSyncDb(std::span<const uint8_t>(data, size), records);
    for (const TDbRecord& r : records)
        if (r.ClientPath.size() > MaxSyncDbText || r.DevicePath.size() > MaxSyncDbText)
            std::abort();
    std::vector<const TDbRecord*> pointers;
    for (const TDbRecord& r : records) pointers.push_back(&r);
    const std::vector<uint8_t> image = EncodeSyncDb(pointers);
    std::vector<TDbRecord> again;
    if (ParseSyncDb(image, again) != TSyncDbParse::Complete || again.size() != records.size())
        std::abort();
    for (size_t i = 0; i < records.size(); ++i)
        if (!Same(records[i], again[i]))
            std::abort();
    return 0;
}
