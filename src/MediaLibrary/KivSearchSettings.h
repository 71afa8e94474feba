#pragma once
// Search settings and database folders of the media kinds.
//
// The running program's file name decides which media kind it serves; each
// kind has a per-user database folder, and in it the settings file
// "SearchInfomation.kiv": a TMusicStringOptions file whose option lists are
// addressed by number:
//   0 "Roots" search root folders (ending with "\")   5 "Version" "Searchinfomation v1.0"
//   1 "Cuts" excluded folders                         6 "UnhideFiles"
//   2 "Masks" file masks                              7 "DeleteFiles"
//   3 "WhiteDrives"                                   8 "Random"
//   4 "GreyDrives" drives of the roots ("C:\")        9 "LastPlayed" (kept in its own order)
// Programs serving one kind and the tray agent share the file; every update
// reloads it under its lock and rewrites only the keys it changed.
//
// Registry (current user): "Software\Arvelon\KivPlayer" value "Database" (the
// base database folder); "Software\Arvelon\KivPlayer\Photo" and
// "...\Q.Tunes" values "ThumbnailCache" and "AdditionalSearchPaths" (comma
// text of folders).

#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/MusicStringList.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Text/DateTime.h"

// Media kinds.
inline constexpr const char* KindMusic = "Q.TUNES";
inline constexpr const char* KindRadio = "Q.WAVES";
inline constexpr const char* KindPhoto = "PHOTO";
inline constexpr const char* KindVoRu = "VORU";
inline constexpr const char* KindWeb = "ZOVAV";
inline constexpr const char* KindVideo = "VIDEO";

// Settings keys by number.
enum : int {
    skRoots = 0,
    skCuts = 1,
    skMasks = 2,
    skWhiteDrives = 3,
    skGreyDrives = 4,
    skVersion = 5,
    skUnhideFiles = 6,
    skDeleteFiles = 7,
    skRandom = 8,
    skLastPlayed = 9,
};
// The key's name; '' for a number outside 0..9.
std::string SettingsKeyName(int key);

// The kind of a program file name ("KivPhoto.exe" -> "PHOTO"), compared
// without regard to case; '' when the program serves no kind.
std::string KindFromProgram(const std::string& programFileName);

// The unit's start: the kind of the running program (GetApplicationName), the
// settings file, and for "Q.TUNES", "PHOTO" and "VIDEO" EnsureVersion and
// InitializeSearchRoots. Programs call it once at start; the form with a kind
// starts the unit for that kind (tools and tests).
void InitializeKivSearchUtils();
void InitializeKivSearchUtils(const std::string& kind);
// The kind the unit was started for ('' when none).
std::string GetSearchKind();
// The settings file's full name; '' when the program serves no kind.
std::string GetSettingsFileName();

// The kind's database folder with a trailing "\", created when missing: the
// registry's "Database" folder (by default the application data folder's
// "KivMediaDatabase", recorded in "Database"), plus "Photo\", "Q.Waves\",
// "Web\", "Video\" or "SyncDB\" for those kinds. '' when no folder can be named.
std::string GetDatabaseDirectory(const std::string& kind);
// The application data folder + "\KivMediaDatabase"; '' when there is none.
std::string GetAppDataDatabaseFolder();
// On the music centre itself (product type 1) only: the thumbnail cache folder
// of "PHOTO" or "Q.TUNES" from "ThumbnailCache", by default
// "E:\Cache\PhotoThumbnailCache" / "E:\Cache\AlbumThumbnailCache", which is
// then recorded; created when missing, with a trailing "\". '' otherwise.
std::string GetThumbnailCacheDirectory(const std::string& kind);

// Each works on a fresh TMusicStringOptions and the settings file. Results
// report whether the file was read or written.
bool LoadSettings(TMusicStringOptions& options);
bool SaveSettingsKeys(TMusicStringOptions& options, const std::vector<std::string>& keys);
// list := a copy of the key's option list, sorted unless key is 9.
bool GetList(int key, TStringList& list);
// The key's option list := a copy of list, saved as that one key.
bool SetList(int key, TStrings& list);

// Writes the version line when the file has none.
bool EnsureVersion();
// Adds path as a search root ("Roots"/"Cuts" through AddRootFolder) and its
// drive to "GreyDrives"; in memory only.
void AddRoot(TMusicStringOptions& options, const std::string& path);
// Only when the settings file exists: adds the device folder (product types 1
// and 2), the user's folder of the kind (product types other than 1) and the
// additional search paths ("Q.TUNES", "PHOTO"), then saves "Roots" and
// "GreyDrives".
bool InitializeSearchRoots(const std::string& kind);

class TKivSearchSettings : public TObject {
public:
    TKivSearchSettings();

    void LoadGreyDrives();
    bool SaveGreyDrives();

    TStringList& GreyDrives() { return *m_GreyDrives; }
    TStringList& WhiteDrives() { return *m_WhiteDrives; }

private:
    std::unique_ptr<TStringList> m_GreyDrives;
    std::unique_ptr<TStringList> m_WhiteDrives;
};

// The 8 bytes of a date-time as an 8-character key, and back (a key shorter
// than 8 bytes gives 0).
std::string DateTimeToKeyString(TDateTime time);
TDateTime KeyStringToDateTime(const std::string& s);
