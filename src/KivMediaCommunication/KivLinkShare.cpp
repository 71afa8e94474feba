#include "KivMediaCommunication/KivLinkShare.h"

#include <chrono>
#include <thread>
#include <utility>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FileEnum.h"
#include "Platform/System/FileLock.h"
#include "Platform/System/FolderWatch.h"
#include "Platform/System/NativeFiles.h"

namespace {

// A writer waits this long for another writer of the same property, which
// holds its lock only while it writes one small file.
constexpr uint64_t LockBoundMs = 5000;

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool TakeLock(Platform::TFileLock& lock, const std::string& path) {
    uint64_t start = Platform::MonotonicTicks();
    while (!lock.TryLock(path)) {
        if (Platform::MonotonicTicks() - start > LockBoundMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Reads a record file and checks it with decode (one of the record
// decoders); a refusal is traced.
template <typename TDecode>
bool ReadRecord(const std::string& path, TDecode decode) {
    std::vector<uint8_t> bytes;
    if (!Platform::ReadNativeFile(path, bytes, KivLinkHeaderSize + KivLinkMaxValueSize)) {
        if (Platform::IsNativeFile(path))
            DWriteLn("KivLink: refused " + path + ": unreadable or too large");
        return false;
    }
    TKivLinkRecordError error = decode(bytes.data(), bytes.size());
    if (error != TKivLinkRecordError::None) {
        DWriteLn("KivLink: refused " + path + ": " + KivLinkRecordErrorText(error));
        return false;
    }
    return true;
}

}  // namespace

const char* KivLinkPresenceStateName(TKivLinkPresenceState state) {
    switch (state) {
        case TKivLinkPresenceState::Connected:
            return "ClientConnected";
        case TKivLinkPresenceState::Alive:
            return "ClientAlive";
        case TKivLinkPresenceState::Disconnected:
            return "ClientDisconnected";
    }
    return "";
}

TKivLinkShare::TKivLinkShare(std::string shareFolder) : m_Share(std::move(shareFolder)) {
    while (m_Share.size() > 1 && m_Share.back() == '/') m_Share.pop_back();
    m_Folder = m_Share + "/" + KivLinkFolderName;
}

std::string TKivLinkShare::DefaultShareFolder() {
    return KivLinkShareFolderOnDrive(0);
}

std::string KivLinkShareFolderOnDrive(char drive) {
    std::string root = GetKivLinkMediaPath();
    if (root.size() < 2 || root[1] != ':')
        return std::string();
    if (drive)
        root[0] = (drive >= 'a' && drive <= 'z') ? static_cast<char>(drive - 'a' + 'A') : drive;
    std::string native;
    if (!Platform::ToNativePath(root, native))
        return std::string();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

std::string TKivLinkShare::CounterPath() const {
    return m_Folder + "/" + KivLinkCounterName;
}

std::string TKivLinkShare::PropertyPath(const std::string& name) const {
    return m_Folder + "/" + EscapeKivLinkName(name) + KivLinkPropertySuffix;
}

std::string TKivLinkShare::PresencePath(const std::string& presenceName) const {
    return m_Folder + "/" + EscapeKivLinkName(presenceName) + KivLinkPresenceSuffix;
}

bool TKivLinkShare::EnsureFolder() {
    if (m_Share.empty() || !Platform::IsNativeDirectory(m_Share))
        return false;
    return Platform::MakeNativeFolder(m_Folder, 0777);
}

void TKivLinkShare::RemoveStaleTemporaries(const std::string& fileName) {
    // TSafeFile names its temporaries "<target>.kiv<random>.tmp".
    std::string prefix = fileName + ".kiv";
    Platform::TFileEnum listing;
    if (!listing.Open(m_Folder))
        return;
    Platform::TFileEnumEntry entry;
    std::vector<std::string> stale;
    while (listing.Next(entry)) {
        if (!entry.IsDirectory() && StartsWith(entry.Name, prefix) && EndsWith(entry.Name, ".tmp"))
            stale.push_back(entry.Name);
    }
    listing.Close();
    for (const std::string& name : stale) {
        DWriteLn("KivLink: removing a crashed writer's " + name);
        Platform::DeleteNativeFile(m_Folder + "/" + name);
    }
}

uint64_t TKivLinkShare::WriteProperty(const std::string& name, const TGUID& writer, const void* data,
                                      size_t size) {
    if (name.empty() || size > KivLinkMaxValueSize)
        return 0;
    std::string fileName = EscapeKivLinkName(name) + KivLinkPropertySuffix;
    std::string path = m_Folder + "/" + fileName;
    Platform::TFileLock lock;
    // The folder is made only when the first attempt shows it missing: a
    // notification costs a few file operations, and the folder is almost
    // always there.
    if (!lock.TryLock(path + ".lck") && !Platform::IsNativeDirectory(m_Folder) && !EnsureFolder())
        return 0;
    if (!lock.Locked() && !TakeLock(lock, path + ".lck")) {
        DWriteLn("KivLink: " + name + " stays locked by another writer");
        return 0;
    }
    RemoveStaleTemporaries(fileName);
    // A refused record restarts the numbering; readers take any new number
    // after a refused one. Only the number is wanted: the old value, which
    // may be large, is checked but not copied.
    uint64_t current = 0;
    const bool valid = ReadRecord(path, [&current](const uint8_t* data, size_t size) {
        return CheckKivLinkRecord(data, size, current);
    });
    uint64_t sequence = (valid ? current : 0) + 1;
    std::vector<uint8_t> bytes = EncodeKivLinkRecord(sequence, writer, data, size);
    int error = 0;
    if (!Platform::SafeWriteFile(path, bytes.data(), bytes.size(), &error)) {
        DWriteLn("KivLink: writing " + name + " failed: " + Platform::FileErrorText(error));
        return 0;
    }
    Platform::AppendChangeMark(CounterPath());
    return sequence;
}

bool TKivLinkShare::ReadProperty(const std::string& name, TKivLinkRecord& record) const {
    return ReadRecordFile(PropertyPath(name), record);
}

bool TKivLinkShare::ReadRecordFile(const std::string& path, TKivLinkRecord& record) {
    return ReadRecord(path, [&record](const uint8_t* data, size_t size) {
        return DecodeKivLinkRecord(data, size, record);
    });
}

bool TKivLinkShare::WritePresence(const std::string& presenceName, const TGUID& writer,
                                  TKivLinkPresenceState state, TKivLinkRole role, uint64_t sequence) {
    if (!EnsureFolder())
        return false;
    std::string text = std::string(KivLinkPresenceStateName(state)) + "\n" +
                       (role == TKivLinkRole::Centre ? "Centre" : "Pc") + "\n";
    std::vector<uint8_t> bytes = EncodeKivLinkRecord(sequence, writer, text.data(), text.size());
    if (!Platform::SafeWriteFile(PresencePath(presenceName), bytes.data(), bytes.size()))
        return false;
    Platform::AppendChangeMark(CounterPath());
    return true;
}

bool TKivLinkShare::ReadPresence(const std::string& presenceName, TKivLinkPresence& presence) const {
    TKivLinkRecord record;
    if (!ReadRecordFile(PresencePath(presenceName), record))
        return false;
    std::string text(record.Value.begin(), record.Value.end());
    size_t firstEnd = text.find('\n');
    if (firstEnd == std::string::npos)
        return false;
    std::string state = text.substr(0, firstEnd);
    std::string role = text.substr(firstEnd + 1);
    if (!role.empty() && role.back() == '\n')
        role.pop_back();
    TKivLinkPresence result;
    if (state == "ClientConnected")
        result.State = TKivLinkPresenceState::Connected;
    else if (state == "ClientAlive")
        result.State = TKivLinkPresenceState::Alive;
    else if (state == "ClientDisconnected")
        result.State = TKivLinkPresenceState::Disconnected;
    else
        return false;
    if (role == "Centre")
        result.Role = TKivLinkRole::Centre;
    else if (role == "Pc")
        result.Role = TKivLinkRole::Pc;
    else
        return false;
    result.Name = presenceName;
    result.Sequence = record.Sequence;
    result.Writer = record.Writer;
    presence = std::move(result);
    return true;
}

TKivLinkShare::TFileKind TKivLinkShare::ClassifyFileName(const std::string& fileName, std::string& name) {
    const std::string propertySuffix = KivLinkPropertySuffix;
    const std::string presenceSuffix = KivLinkPresenceSuffix;
    if (EndsWith(fileName, propertySuffix) &&
        UnescapeKivLinkName(std::string_view(fileName).substr(0, fileName.size() - propertySuffix.size()),
                            name))
        return TFileKind::Property;
    if (EndsWith(fileName, presenceSuffix) &&
        UnescapeKivLinkName(std::string_view(fileName).substr(0, fileName.size() - presenceSuffix.size()),
                            name))
        return TFileKind::Presence;
    return TFileKind::Other;
}

std::vector<std::string> TKivLinkShare::PresenceNames() const {
    std::vector<std::string> names;
    Platform::TFileEnum listing;
    if (!listing.Open(m_Folder))
        return names;
    Platform::TFileEnumEntry entry;
    std::string name;
    while (listing.Next(entry)) {
        if (!entry.IsDirectory() && ClassifyFileName(entry.Name, name) == TFileKind::Presence)
            names.push_back(name);
    }
    return names;
}
