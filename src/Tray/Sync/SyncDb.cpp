#include "Tray/Sync/SyncDb.h"

#include <cstring>
#include <mutex>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/DriveReader.h"
#include "Platform/System/FileEnum.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"
#include "Tray/Sync/SyncCopy.h"

namespace {

// The lookup key of a path: the same for paths that differ only in case.
// Plain ASCII paths (the common case) fold without the locale library.
std::string FoldKey(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return AnsiUpperCase(text);
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

bool IsMarker(const std::string& path, const char* marker) {
    return SameText(path, marker);
}

class TReader {
public:
    explicit TReader(std::span<const uint8_t> bytes) : m_Bytes(bytes) {}
    size_t Left() const { return m_Bytes.size() - m_Pos; }
    bool Byte(uint8_t& v) {
        if (Left() < 1)
            return false;
        v = m_Bytes[m_Pos++];
        return true;
    }
    bool UInt32(uint32_t& v) {
        if (Left() < 4)
            return false;
        v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | m_Bytes[m_Pos + static_cast<size_t>(i)];
        m_Pos += 4;
        return true;
    }
    // A length-prefixed block of at most MaxSyncDbText bytes.
    bool Block(std::span<const uint8_t>& block) {
        uint32_t n = 0;
        if (!UInt32(n) || n > MaxSyncDbText || n > Left())
            return false;
        block = m_Bytes.subspan(m_Pos, n);
        m_Pos += n;
        return true;
    }

private:
    std::span<const uint8_t> m_Bytes;
    size_t m_Pos = 0;
};

int64_t GetInt64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<int64_t>(v);
}

void PutUInt32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutInt64(std::vector<uint8_t>& out, int64_t value) {
    const uint64_t v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    PutUInt32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

TSyncDbParse ParseSyncDb(std::span<const uint8_t> bytes, std::vector<TDbRecord>& records) {
    TReader reader(bytes);
    for (;;) {
        uint8_t flag = 0;
        if (!reader.Byte(flag))
            return TSyncDbParse::Damaged;
        if (flag == 0)
            return TSyncDbParse::Complete;
        std::span<const uint8_t> client, device, blob;
        if (!reader.Block(client) || !reader.Block(device) || !reader.Block(blob))
            return TSyncDbParse::Damaged;
        TDbRecord record;
        record.ClientPath.assign(client.begin(), client.end());
        record.DevicePath.assign(device.begin(), device.end());
        if ((IsMarker(record.ClientPath, MusicStartMarker) ||
             IsMarker(record.ClientPath, PhotoStartMarker)) &&
            record.DevicePath != SyncDbVersion)
            return TSyncDbParse::VersionMismatch;
        uint8_t b[SyncDbBlobSize] = {};
        std::memcpy(b, blob.data(), blob.size() < SyncDbBlobSize ? blob.size() : SyncDbBlobSize);
        record.DeviceTime = GetInt64(b);
        record.ClientTime = GetInt64(b + 8);
        record.LastSyncDeviceTime = GetInt64(b + 16);
        record.LastSyncClientTime = GetInt64(b + 24);
        record.ClientCrc = GetInt64(b + 32);
        record.DeviceCrc = GetInt64(b + 40);
        record.LastSyncCrc = GetInt64(b + 48);
        // Any other byte than 0 reads as set, and is written back as 1.
        record.Updated = b[56] != 0;
        std::memcpy(record.Reserved.data(), b + 57, record.Reserved.size());
        records.push_back(std::move(record));
    }
}

std::vector<uint8_t> EncodeSyncDb(const std::vector<const TDbRecord*>& records) {
    std::vector<uint8_t> out;
    for (const TDbRecord* r : records) {
        out.push_back(1);
        PutText(out, r->ClientPath);
        PutText(out, r->DevicePath);
        PutUInt32(out, SyncDbBlobSize);
        PutInt64(out, r->DeviceTime);
        PutInt64(out, r->ClientTime);
        PutInt64(out, r->LastSyncDeviceTime);
        PutInt64(out, r->LastSyncClientTime);
        PutInt64(out, r->ClientCrc);
        PutInt64(out, r->DeviceCrc);
        PutInt64(out, r->LastSyncCrc);
        out.push_back(r->Updated ? 1 : 0);
        out.insert(out.end(), r->Reserved.begin(), r->Reserved.end());
    }
    out.push_back(0);
    return out;
}

TSyncDb::TSyncDb(std::string fileName, TKivEvent* cancelEvent)
    : m_FileName(std::move(fileName)), m_CancelEvent(cancelEvent) {}

TSyncDb::~TSyncDb() = default;

namespace {

// The records of the file; an empty list when there is none. A START marker
// with another version replaces the file by an empty one.
std::vector<TDbRecord> ReadRecords(const std::string& fileName) {
    std::vector<TDbRecord> records;
    const std::string native = KivNativePath(fileName);
    std::vector<uint8_t> data;
    if (native.empty() || !Platform::ReadNativeFile(native, data))
        return records;
    if (ParseSyncDb(data, records) == TSyncDbParse::VersionMismatch) {
        const size_t slash = fileName.rfind('\\');
        if (slash != std::string::npos)
            KivForceDirectories(fileName.substr(0, slash));
        if (!Platform::ReplaceNativeFile(native, nullptr, 0))
            DWriteLn("TSyncDb: Failed to empty " + fileName);
    }
    return records;
}

}  // namespace

void TSyncDb::Load() {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    std::vector<TDbRecord> records = ReadRecords(m_FileName);
    for (TDbRecord& r : records) Insert(static_cast<int>(m_Records.size()), std::move(r));
}

bool TSyncDb::Save() {
    const size_t slash = m_FileName.rfind('\\');
    if (slash != std::string::npos)
        KivForceDirectories(m_FileName.substr(0, slash));
    std::lock_guard<TCriticalSection> guard(m_Lock);
    std::vector<const TDbRecord*> records;
    records.reserve(m_Records.size());
    for (const auto& r : m_Records) records.push_back(r.get());
    const std::vector<uint8_t> image = EncodeSyncDb(records);
    const std::string native = KivNativePath(m_FileName);
    if (native.empty() || !Platform::ReplaceNativeFile(native, image.data(), image.size())) {
        DWriteLn("TSyncDb.Save: Failed to write " + m_FileName);
        return false;
    }
    return true;
}

void TSyncDb::Clear() {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    m_Records.clear();
    m_Index.clear();
}

void TSyncDb::DoCommands(TDbCommandList& queue) {
    const std::vector<TDbCommand> commands = queue.TakeAll();
    std::lock_guard<TCriticalSection> guard(m_Lock);
    for (const TDbCommand& c : commands) {
        switch (c.Command) {
            case TDbCommandKind::AddPair:
                AddRecord(c.ClientPath, c.DevicePath, c.Section);
                break;
            case TDbCommandKind::RemovePair:
                RemoveRecord(c.ClientPath);
                break;
            case TDbCommandKind::ClearSection:
                ClearSection(c.Section);
                break;
            case TDbCommandKind::ReplacePair:
                ReplaceRecord(c.ClientPath, c.DevicePath);
                break;
            default:
                DWriteLn("TSyncDb.DoCommands: Unknown Command: " +
                         std::to_string(static_cast<int>(c.Command)) + ", " + c.ClientPath);
                break;
        }
    }
}

TDbRecord TSyncDb::NewRecord(const std::string& clientPath, const std::string& devicePath) {
    TDbRecord r;
    r.ClientPath = clientPath;
    r.DevicePath = devicePath;
    const std::string client = TUtil::NativeSyncPath(clientPath);
    const std::string device = TUtil::NativeSyncPath(devicePath);
    r.LastSyncDeviceTime = TUtil::NativeFileTime(device);
    r.LastSyncClientTime = TUtil::NativeFileTime(client);
    int64_t clientCrc = 0, deviceCrc = 0;
    TSyncCopy::NativeFileCrc64(client, clientCrc);
    TSyncCopy::NativeFileCrc64(device, deviceCrc);
    r.ClientCrc = clientCrc;
    r.DeviceCrc = deviceCrc;
    r.LastSyncCrc = clientCrc == deviceCrc ? clientCrc : 0;
    return r;
}

int TSyncDb::IndexOfPointer(const TDbRecord* record) const {
    if (!record)
        return -1;
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].get() == record)
            return static_cast<int>(i);
    return -1;
}

int TSyncDb::IndexOf(const std::string& clientPath) const {
    const auto it = m_Index.find(FoldKey(clientPath));
    return it == m_Index.end() ? -1 : IndexOfPointer(it->second);
}

void TSyncDb::Insert(int index, TDbRecord record) {
    auto owned = std::make_unique<TDbRecord>(std::move(record));
    TDbRecord* raw = owned.get();
    m_Records.insert(m_Records.begin() + index, std::move(owned));
    const std::string key = FoldKey(raw->ClientPath);
    const auto it = m_Index.find(key);
    // A file may hold a path twice; lookups find the first in order.
    if (it == m_Index.end() || IndexOfPointer(it->second) > index)
        m_Index[key] = raw;
}

void TSyncDb::RemoveAt(int index) {
    const std::string key = FoldKey(m_Records[static_cast<size_t>(index)]->ClientPath);
    const TDbRecord* removed = m_Records[static_cast<size_t>(index)].get();
    m_Records.erase(m_Records.begin() + index);
    const auto it = m_Index.find(key);
    if (it != m_Index.end() && it->second == removed) {
        m_Index.erase(it);
        for (const auto& r : m_Records)
            if (FoldKey(r->ClientPath) == key) {
                m_Index[key] = r.get();
                break;
            }
    }
}

void TSyncDb::Reindex() {
    m_Index.clear();
    for (const auto& r : m_Records) m_Index.emplace(FoldKey(r->ClientPath), r.get());
}

void TSyncDb::AddRecord(const std::string& clientPath, const std::string& devicePath, TSyncSection section) {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    // A batch may carry the markers of both sections; each section keeps only
    // its own, so that clearing one never reaches into the other.
    const bool musicMarker = IsMarker(clientPath, MusicStartMarker) || IsMarker(clientPath, MusicEndMarker);
    const bool photoMarker = IsMarker(clientPath, PhotoStartMarker) || IsMarker(clientPath, PhotoEndMarker);
    if ((section == TSyncSection::Music && photoMarker) || (section == TSyncSection::Photo && musicMarker))
        return;
    if (IndexOf(clientPath) >= 0)
        return;
    TDbRecord record = NewRecord(clientPath, devicePath);
    int at = 0;
    if (section == TSyncSection::Music || section == TSyncSection::Photo) {
        const int end = IndexOf(section == TSyncSection::Music ? MusicEndMarker : PhotoEndMarker);
        at = end >= 0 ? end : static_cast<int>(m_Records.size());
    }
    Insert(at, std::move(record));
}

void TSyncDb::RemoveRecord(const std::string& clientPath) {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    const int index = IndexOf(clientPath);
    if (index >= 0)
        RemoveAt(index);
}

void TSyncDb::ClearSection(TSyncSection section) {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    if (section != TSyncSection::Music && section != TSyncSection::Photo)
        return;
    const int start = IndexOf(section == TSyncSection::Music ? MusicStartMarker : PhotoStartMarker);
    const int end = IndexOf(section == TSyncSection::Music ? MusicEndMarker : PhotoEndMarker);
    if (start < 0 || end < start)
        return;
    m_Records.erase(m_Records.begin() + start, m_Records.begin() + end + 1);
    Reindex();
}

void TSyncDb::ReplaceRecord(const std::string& clientPath, const std::string& devicePath) {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    const int index = IndexOf(clientPath);
    if (index < 0)
        return;
    const int64_t lastSyncCrc = m_Records[static_cast<size_t>(index)]->LastSyncCrc;
    TDbRecord record = NewRecord(clientPath, devicePath);
    record.LastSyncCrc = lastSyncCrc;
    RemoveAt(index);
    Insert(index, std::move(record));
}

TDbRecord* TSyncDb::FindRecord(const std::string& clientPath) {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    const auto it = m_Index.find(FoldKey(clientPath));
    return it == m_Index.end() ? nullptr : it->second;
}

std::string TSyncDb::FindClientPath(const std::string& devicePath) {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    const std::vector<TDbRecord> records = ReadRecords(m_FileName);
    for (const TDbRecord& r : records)
        if (AnsiSameText(r.DevicePath, devicePath))
            return r.ClientPath;
    return std::string();
}

std::vector<TDbRecord*> TSyncDb::Select(const std::function<bool(const TDbRecord&)>& predicate) {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    std::vector<TDbRecord*> result;
    for (const auto& r : m_Records)
        if (predicate(*r))
            result.push_back(r.get());
    return result;
}

namespace {

// One side of a pair, opened for its fingerprint: true with its size and
// time when it is a regular file. Anything else answers as TUtil's entry
// does (a FIFO or device keeps its time, unread).
bool OpenSide(Platform::TDriveReader& reader, const std::string& path, Platform::TReadOnlyFile& file,
              int64_t& size, int64_t& time) {
    size = 0;
    time = 0;
    if (!TUtil::IsSyncPath(path))
        return false;
    TNativeFileInfo info;
    switch (reader.Open(path, file, info)) {
        case Platform::TDriveOpen::Ok:
            size = info.Size;
            time = Platform::UnixToFileTime(info.ModifySeconds, info.ModifyNanoseconds);
            return true;
        case Platform::TDriveOpen::NotRegular:
            TUtil::NativeFileEntry(TUtil::NativeSyncPath(path), size, time);
            return false;
        default:
            return false;
    }
}

}  // namespace

bool TSyncDb::Refresh() {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    // What the files say, taken over only when the whole pass was read: a
    // cancelled refresh leaves every record as it was loaded.
    struct TSides {
        int64_t DeviceTime = 0;
        int64_t ClientTime = 0;
        int64_t ClientCrc = 0;
        int64_t DeviceCrc = 0;
    };
    std::vector<TSides> sides(m_Records.size());
    // Each file is opened once: its size and time come from the open file,
    // which is then the one fingerprinted; the drive folders stay open for
    // the pass, and the share's paths are resolved beneath its folder in the
    // same call that opens them.
    Platform::TDriveReader reader;
    Platform::TReadOnlyFile deviceFile, clientFile;
    for (size_t i = 0; i < m_Records.size(); ++i) {
        if (m_RefreshHook)
            m_RefreshHook(static_cast<int>(i));
        if (m_CancelEvent && m_CancelEvent->GetActive() && m_CancelEvent->Wait(0))
            return false;
        const TDbRecord& r = *m_Records[i];
        TSides& s = sides[i];
        int64_t deviceSize = 0, clientSize = 0;
        const bool deviceFound = OpenSide(reader, r.DevicePath, deviceFile, deviceSize, s.DeviceTime);
        const bool clientFound = OpenSide(reader, r.ClientPath, clientFile, clientSize, s.ClientTime);
        if (s.DeviceTime == s.ClientTime) {
            if (clientFound)
                s.ClientCrc = TSyncCopy::OpenFileCrc64(clientFile, clientSize);
            if (deviceFound)
                s.DeviceCrc = TSyncCopy::OpenFileCrc64(deviceFile, deviceSize);
        }
        deviceFile.Close();
        clientFile.Close();
    }
    for (size_t i = 0; i < m_Records.size(); ++i) {
        TDbRecord& r = *m_Records[i];
        const TSides& s = sides[i];
        r.DeviceTime = s.DeviceTime;
        r.ClientTime = s.ClientTime;
        if (s.DeviceTime != s.ClientTime) {
            r.Updated = true;
            continue;
        }
        r.ClientCrc = s.ClientCrc;
        r.DeviceCrc = s.DeviceCrc;
        if (s.ClientCrc != s.DeviceCrc) {
            r.Updated = true;
            continue;
        }
        // Both sides are alike, so this is the pair's synchronised state, even
        // when a crash lost the save that should have recorded it; a stale
        // one would make the next change on the share look like a conflict.
        r.LastSyncClientTime = r.ClientTime;
        r.LastSyncDeviceTime = r.DeviceTime;
        r.LastSyncCrc = s.ClientCrc;
        r.Updated = false;
    }
    return true;
}

void TSyncDb::Dump() {
    // Eight lines a pair on every run: not built when nobody reads them.
    if (!DebugOutputEnabled())
        return;
    std::lock_guard<TCriticalSection> guard(m_Lock);
    for (const auto& r : m_Records) {
        DWriteLn("ClientPath: " + r->ClientPath);
        DWriteLn("XvmPath: " + r->DevicePath);
        DWriteLn("FXvmLastModifiedTime: " + std::to_string(r->DeviceTime));
        DWriteLn("FClientLastModifiedTime: " + std::to_string(r->ClientTime));
        DWriteLn("FLastSyncXvmLastModifiedTime: " + std::to_string(r->LastSyncDeviceTime));
        DWriteLn("FLastSyncClientLastModifiedTime: " + std::to_string(r->LastSyncClientTime));
        DWriteLn(std::string("FUpdated: ") + (r->Updated ? "True" : "False"));
        DWriteLn(std::string("FDelete: ") + (r->Delete ? "True" : "False"));
    }
}

int TSyncDb::Count() const {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    return static_cast<int>(m_Records.size());
}

std::vector<TDbRecord*> TSyncDb::Records() {
    return Select([](const TDbRecord&) { return true; });
}
