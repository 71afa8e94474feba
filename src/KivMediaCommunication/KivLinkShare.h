#pragma once
// The files of the music centre's channel in one share (docs/device-protocol.md).
//
// The channel lives in the hidden folder ".kivlink" at the share's root:
//   <escaped name>.prop     one property: its newest value as one record
//                           (KivLinkRecord.h)
//   <escaped name>.client   one participant's heartbeat: a record whose value
//                           is "<state>\n<role>\n" (TKivLinkPresenceState)
//   changes                 the change counter the polling readers stat
//   <file>.lck              a writer's lock while it writes <file>
//   <file>.kiv*.tmp         a record being written
//
// Writing a property: under the property's lock file the writer removes the
// temporaries a crashed writer left for that property, reads the current
// record's sequence number, writes the new record through the safe-write path
// (temporary + rename, so readers see the old or the new record whole) with
// the sequence number one higher, and appends to the change counter. Every
// writer takes the lock, so a temporary found under it belongs to nobody.
//
// Thread: an object is used by one thread; several objects (threads or
// processes) may work on the same share at once.

#include <cstdint>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkRecord.h"
#include "Platform/System/Guid.h"

// A participant's state as its heartbeat file carries it; the names are the
// property names the channel reports presence under.
enum class TKivLinkPresenceState { Connected, Alive, Disconnected };
const char* KivLinkPresenceStateName(TKivLinkPresenceState state);

enum class TKivLinkRole { Pc, Centre };

struct TKivLinkPresence {
    std::string Name;  // the file's name without suffix, unescaped
    TKivLinkPresenceState State = TKivLinkPresenceState::Alive;
    TKivLinkRole Role = TKivLinkRole::Pc;
    uint64_t Sequence = 0;
    TGUID Writer;
};

// The native folder of the configured share root (GetKivLinkMediaPath) on
// drive, or on its own drive for 0; "" when the drive has no folder.
std::string KivLinkShareFolderOnDrive(char drive);

// The heartbeat file name of the centre (its presence name).
inline constexpr const char* KivLinkCentrePresenceName = "centre";

class TKivLinkShare {
public:
    // shareFolder: the native folder of the share's root.
    explicit TKivLinkShare(std::string shareFolder);

    // The share's root of the configured music centre (GetKivLinkMediaPath) as
    // a native folder; "" when there is none.
    static std::string DefaultShareFolder();

    const std::string& ShareFolder() const { return m_Share; }
    // The ".kivlink" folder and its change counter (native paths).
    const std::string& Folder() const { return m_Folder; }
    std::string CounterPath() const;
    std::string PropertyPath(const std::string& name) const;
    std::string PresencePath(const std::string& presenceName) const;

    // Makes the ".kivlink" folder when the share is there; false otherwise.
    bool EnsureFolder();

    // Writes a new value of the property as described above; the new sequence
    // number, or 0 when it could not be written (the old value then stays).
    uint64_t WriteProperty(const std::string& name, const TGUID& writer, const void* data, size_t size);
    // The property's current record; false when there is none or it was
    // refused (traced).
    bool ReadProperty(const std::string& name, TKivLinkRecord& record) const;

    // Replaces the participant's heartbeat (one writer per presence name, so
    // no lock); sequence must grow with every beat. False when not written.
    bool WritePresence(const std::string& presenceName, const TGUID& writer, TKivLinkPresenceState state,
                       TKivLinkRole role, uint64_t sequence);
    bool ReadPresence(const std::string& presenceName, TKivLinkPresence& presence) const;

    // Reads one file of the folder as a record (size capped before reading);
    // false with a trace when it is missing or refused.
    static bool ReadRecordFile(const std::string& path, TKivLinkRecord& record);
    // Splits a file name of the folder into kind and unescaped name.
    enum class TFileKind { Other, Property, Presence };
    static TFileKind ClassifyFileName(const std::string& fileName, std::string& name);
    // The names of the presence files now in the folder.
    std::vector<std::string> PresenceNames() const;

private:
    void RemoveStaleTemporaries(const std::string& fileName);

    std::string m_Share;
    std::string m_Folder;
};
