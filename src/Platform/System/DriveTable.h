#pragma once
// The drive table: the suite names files by Windows-style paths
// ("C:\home\ann\Pictures\a.jpg", "E:\zq-share\Photo\b.jpg"), and only this
// layer maps a drive letter to a native folder.
//
// How the table is made, first source that applies:
// - KIV_DRIVES (tests): the complete table, "C=/tmp/t1/c;E=/tmp/t1/e". A letter
//   may carry its drive kind, "F:2=/tmp/t1/usb"; without one E: is the music
//   centre's share (kind 6) and every other letter a fixed drive (kind 1). A
//   malformed KIV_DRIVES is refused whole: the table is empty and
//   DriveTableError names the entry.
// - Otherwise the default table: C: is "/", E: the share, which is a local
//   folder (DataDir()/share) unless the settings name another; the settings
//   (SetDriveSettings, same syntax as KIV_DRIVES, installed by the runtime
//   package from the registry) replace the letters they name; every other
//   user-visible mount of /proc/self/mounts (under /media, /mnt, /run/media,
//   and network and CD file systems anywhere) gets the next free letter from
//   D: on, with its kind: network file systems and removable devices 2, CD file
//   systems 4, tmpfs 5, anything else 1.
//
// Path components are compared as they are: on a case-sensitive file system
// "C:\Home" does not name /home. The suite compares its own stored paths
// without case; matching differently-cased components against the disk is not
// done here.
//
// Thread-safe; the table is built once and rebuilt by ReloadDriveTable or
// SetDriveSettings.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Drive kinds as the media library stores them.
enum : uint8_t {
    dkNone = 0,
    dkFixed = 1,
    dkRemovable = 2,  // removable or network
    dkCdRom = 4,
    dkRamDisk = 5,
    dkMediaDrive = 6,  // the networked music centre's share
};

struct TDriveEntry {
    char Letter = 0;     // 'A'..'Z'
    std::string Folder;  // native folder, no trailing '/' except for "/"
    uint8_t Kind = dkNone;
};

// Parses "C=/x;E=/y;F:2=/z" (spaces around items ignored, empty items
// skipped). False for a malformed item, a letter outside A..Z, a relative
// folder or a kind outside 0..6; entries then holds the items before it, and
// *error (when given) names the item and the fault:
// "drive entry 'E:=/x': a drive is a letter, optionally followed by ...".
bool ParseDriveList(std::string_view text, std::vector<TDriveEntry>& entries, std::string* error = nullptr);

// A copy of the table, ordered by letter.
std::vector<TDriveEntry> DriveTable();
// The entry of a letter (either case); false when the letter names no drive.
bool FindDrive(char letter, TDriveEntry& entry);
// dkNone for a letter without a drive or a character that is not a letter.
uint8_t DriveKind(char letter);
// The letter of the share (the first drive of kind 6), or 0.
char ShareDriveLetter();
// The drive's folder exists and its file system answers statvfs.
bool IsDriveReady(char letter);
// Free and total bytes of the drive's file system; false when not ready.
bool GetDriveSpace(char letter, uint64_t& freeBytes, uint64_t& totalBytes);

// The platform's drive type, finer than the stored kind: network file systems
// and removable devices share kind 2, and the music centre's share (kind 6) is
// a network drive. A kind-2 drive is Remote when the file system holding its
// folder (the mount table entry that is its longest prefix) is a network file
// system, else Removable. NoDrive for a letter without a drive.
enum class TDriveType : uint8_t { NoDrive, Removable, Fixed, Remote, CdRom, RamDisk, Unknown };
TDriveType GetDriveType(char letter);
// The volume label of the file system holding the drive's folder, from the
// label links of /dev/disk/by-label that lead to its device; '' when it has
// none or the drive does not exist.
std::string GetDriveLabel(char letter);
// Test seam: the folder of label links instead of /dev/disk/by-label ("" restores it).
void SetDiskLabelFolder(const std::string& path);

// "X:\a\b" (either slash, either case of the letter) to the native path. False
// for a path without a drive letter, a letter without a drive, a path that
// climbs above its drive's root with "..", and, on every drive but C:, a path
// whose links lead out of the drive's folder (an absolute link, or a relative
// one climbing above the root, as "E:\Music" -> a home folder): such a path is
// resolved beneath the drive's root (openat2 with RESOLVE_BENEATH, or the same
// walk by lstat and readlink where the kernel lacks it). Links that stay
// inside the drive are followed; the answer is the path as given, not the
// link's target. C: is the whole file system and is mapped as written.
bool ToNativePath(std::string_view path, std::string& native);
// An absolute native path to the suite's form, through the drive whose folder
// is the longest prefix of it; false when no drive holds it.
bool FromNativePath(std::string_view native, std::string& path);

// The drive settings of the registry (the KIV_DRIVES syntax; "" for none);
// rebuilds the table. Ignored while KIV_DRIVES is set. False when malformed:
// the table is then built without any of them (never with a part), and
// *error (when given) and DriveTableError name the entry at fault.
bool SetDriveSettings(const std::string& text, std::string* error = nullptr);
// Why the table lacks what its source asked for: a malformed KIV_DRIVES (the
// table is then empty, and the reason was also written to stderr) or a
// refused drive setting; "" when nothing was refused.
std::string DriveTableError();
// Reads the environment and the mount table again.
void ReloadDriveTable();
// Test seam: resolve beneath a drive's root by the walk of lstat and readlink
// even where openat2 exists, so both ways are tested.
void ForceCheckedPathWalk(bool force);
// Test seam: the mount table to read instead of /proc/self/mounts ("" restores
// it); rebuilds the table.
void SetMountTablePath(const std::string& path);

}  // namespace Platform
