#pragma once
// The sync database: for every pair of files kept in step (a PC file and its
// copy on the share) the times and fingerprints both sides had at the last
// synchronisation, so that a run can tell which side changed.
//
// The records live in memory only during a run of the sync thread and in
// SyncDB.kiv between runs. Format, all integers little-endian, repeated until
// the flag 0:
//   uint8 flag (1: a record follows, 0: end of file)
//   uint32 N, N bytes ClientPath      (N <= 1024)
//   uint32 N, N bytes DevicePath      (N <= 1024)
//   uint32 64, 64 bytes blob: int64 DeviceTime, ClientTime, LastSyncDeviceTime,
//     LastSyncClientTime, ClientCrc, DeviceCrc, LastSyncCrc; uint8 Updated;
//     7 reserved bytes (zero in new records, written back as read)
// A blob of another length up to 1024 is read whole; its first 64 bytes count
// (a shorter one fills the start, the rest is zero). Every length is checked
// against the bytes left, so a damaged file ends loading at the damage; the
// records read before it stay and are written back by the next Save.
//
// Marker records frame the sections: "QTUNESSTART"/"VERSION 1.0" ..
// "QTUNESEND" for music, "PHOTOSTART"/"VERSION 1.0" .. "PHOTOEND" for photos.
// A START marker with another version empties the file.
//
// Paths are compared without case (Platform/Text). Every operation on the
// records holds the database's lock.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "KivMediaCommunication/KivSync.h"
#include "Platform/Classes/CriticalSection.h"
#include "Platform/Classes/Object.h"
#include "Tray/Sync/DbCommand.h"

struct TDbRecord {
    std::string ClientPath;
    std::string DevicePath;
    int64_t DeviceTime = 0;
    int64_t ClientTime = 0;
    int64_t LastSyncDeviceTime = 0;
    int64_t LastSyncClientTime = 0;
    int64_t ClientCrc = 0;
    int64_t DeviceCrc = 0;
    int64_t LastSyncCrc = 0;
    bool Updated = false;
    bool Delete = false;  // reported in the dump only
    std::array<uint8_t, 7> Reserved{};
};

inline constexpr const char* MusicStartMarker = "QTUNESSTART";
inline constexpr const char* MusicEndMarker = "QTUNESEND";
inline constexpr const char* PhotoStartMarker = "PHOTOSTART";
inline constexpr const char* PhotoEndMarker = "PHOTOEND";
inline constexpr const char* SyncDbVersion = "VERSION 1.0";
inline constexpr uint32_t MaxSyncDbText = 1024;
inline constexpr uint32_t SyncDbBlobSize = 64;

enum class TSyncDbParse : uint8_t {
    Complete,         // ended with the flag 0
    Damaged,          // a length too large or beyond the end, or no end flag
    VersionMismatch,  // a START marker with another version; records before it kept
};

// Reads the records of a SyncDB.kiv image; records holds what was read before
// any damage.
TSyncDbParse ParseSyncDb(std::span<const uint8_t> bytes, std::vector<TDbRecord>& records);
// The file image of records, ending with the flag 0.
std::vector<uint8_t> EncodeSyncDb(const std::vector<const TDbRecord*>& records);

class TSyncDb : public TObject {
public:
    // fileName: the suite path of SyncDB.kiv; cancelEvent: the manager's
    // CancelSyncEvent (not owned; may be null).
    TSyncDb(std::string fileName, TKivEvent* cancelEvent);
    ~TSyncDb() override;

    void Load();
    // False (logged) when the file could not be written; it then keeps its
    // old contents.
    bool Save();
    void Clear();
    void DoCommands(TDbCommandList& queue);

    void AddRecord(const std::string& clientPath, const std::string& devicePath, TSyncSection section);
    void RemoveRecord(const std::string& clientPath);
    void ClearSection(TSyncSection section);
    void ReplaceRecord(const std::string& clientPath, const std::string& devicePath);
    // The record or null; valid while the lock is held and no record is removed.
    TDbRecord* FindRecord(const std::string& clientPath);
    // Reads the file into a list of its own (the run's records stay as they
    // are) and answers the ClientPath of the first record with devicePath; ""
    // when none.
    std::string FindClientPath(const std::string& devicePath);
    std::vector<TDbRecord*> Select(const std::function<bool(const TDbRecord&)>& predicate);
    // False when the cancel event was found set (it is consumed); the records
    // are then left as they were.
    bool Refresh();
    void Dump();

    int Count() const;
    // The records in order (under the lock).
    std::vector<TDbRecord*> Records();
    const std::string& FileName() const { return m_FileName; }
    TCriticalSection& Lock() { return m_Lock; }

    // A new record for the pair, from the two files as they are now.
    static TDbRecord NewRecord(const std::string& clientPath, const std::string& devicePath);

    // Test seam: runs on the refreshing thread before each record's cancel probe.
    void SetRefreshHook(std::function<void(int index)> hook) { m_RefreshHook = std::move(hook); }

private:
    int IndexOf(const std::string& clientPath) const;
    int IndexOfPointer(const TDbRecord* record) const;
    void Insert(int index, TDbRecord record);
    void RemoveAt(int index);
    void Reindex();

    std::string m_FileName;
    TKivEvent* m_CancelEvent;
    mutable TCriticalSection m_Lock;
    std::vector<std::unique_ptr<TDbRecord>> m_Records;
    // Folded ClientPath -> the first record with it.
    std::unordered_map<std::string, TDbRecord*> m_Index;
    std::function<void(int)> m_RefreshHook;
};
