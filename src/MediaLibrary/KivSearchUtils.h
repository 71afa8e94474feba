#pragma once
// Helpers that the media library, the search and the databases share: the
// user's shell folders, drive tests and drive kinds, the classification of a
// folder against include and exclude lists, and small string, buffer and file
// helpers.
//
// Paths are the suite's drive paths ("C:\home\ann\Pictures"). Path lists hold
// folders ending with "\" and are compared without regard to case
// (AnsiCompareText).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Classes/Object.h"
#include "Platform/Classes/Strings.h"

// --- shell folders ('' when there is none) ---------------------------------------

// There is no Windows folder on this system: ''.
std::string GetWindowsFolder();
std::string GetDesktopFolder();
std::string GetMyPicturesFolder();
std::string GetMyVideoFolder();
// The user's music folder; without one, the pictures folder's parent followed
// by "Music".
std::string GetMyMusicFolder();
// There is no machine-wide common-files folder on this system: ''.
std::string GetCommonFilesFolder();
// The system folders of drive C: that stand in for the Windows and
// common-files folders, without trailing "\": the search takes no files of
// them (listed in docs/media-library.md).
std::vector<std::string> GetSystemFolders();
// The user's application data folder (the XDG data home).
std::string GetAppDataFolder();

// --- drives -------------------------------------------------------------------------

// Path starts with a drive ("X:\") that is a removable device; network drives,
// which share the stored kind 2, are not.
bool IsRemovableDrive(const std::string& path);
// The drive named by path's first character is ready; '' is not.
bool IsDriveReady(const std::string& path);

// Drive kinds of the 26 letters, fixed when the object is created: the music
// centre's drive (the first letter of device setting 6) is 6; every other
// letter has the kind the drive table gives it (a share drive that is not the
// configured one counts as a network drive, 2).
class TDriveKindClass : public TObject {
public:
    TDriveKindClass();
    // The kind of letter in either case; 0 for any other character.
    uint8_t GetDriveKind(char letter) const;

private:
    std::array<uint8_t, 26> m_Kinds{};
};

// --- path classification ----------------------------------------------------------------

// Index of the first entry equal to s ignoring case, else -1.
int IndexOfText(const std::string& s, const TStrings& list);
// Looks at the folders above path, nearest first (path itself is not looked
// at): 1 when a cut is met first, 0 when a root is; 2 when the drive root has
// been passed without either.
int ClassifyPath(const std::string& path, const TStrings& roots, const TStrings& cuts);
// Adds path (with a trailing "\") to roots when missing, then drops roots that
// lie inside another root with no cut between, and cuts inside other cuts.
void AddRootFolder(const std::string& path, TStrings& roots, TStrings& cuts);

// --- other helpers ------------------------------------------------------------------------

// Deletes the files matching mask ("C:\data\*.tmp") in mask's folder; true
// when every deletion succeeded.
bool DeleteFiles(const std::string& mask);
bool SameBytes24(const void* a, const void* b);
// The media checksum is 36 bytes; all zero means none.
bool SameChecksum(const void* a, const void* b);
bool IsEmptyChecksum(const void* a);
// Copies s into a buffer of size bytes: a shorter s is zero-padded, a longer
// one cut to size bytes.
void StringToBuffer(const std::string& s, void* buffer, int size);
void BufferToString(const void* p, int length, std::string& s);
std::string TextAfterFirstBackslash(const std::string& s);
std::string TextAfterLastBackslash(const std::string& s);
// Lengthens a display name by one parent level: path ends with "\" + name; the
// result is the parent folder's own name, "\", name. A name that path cannot
// hold (longer than path minus one) is answered unchanged.
std::string JoinWithParentName(const std::string& path, const std::string& name);
// "2008\May" -> "May, 2008": the components in reverse order, the last one cut
// to 255 bytes (on a character boundary), the whole trimmed.
std::string PathToCommaText(const std::string& path);
// Name := title, or for an empty or "Unknown" title the file name without
// folder and extension, trimmed; an empty name becomes "Unknown" (letter
// unchanged), otherwise letter := its first character in upper case. Answers
// whether a real title was given.
bool MakeNameAndLetter(const std::string& fileName, const std::string& title, std::string& name,
                       std::string& letter);
// "<file name without folder and extension> (Not Available)".
void NotAvailableName(const std::string& fileName, std::string& s);
// The file name without folder and extension.
std::string FileNameWithoutExtension(const std::string& fileName);
