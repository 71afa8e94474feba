#pragma once
// While KivPlayer runs, the suite's CD program is the desktop's handler for
// inserted audio CDs ("AudioCD": x-content/audio-cdda) and DVDs ("DVD":
// x-content/video-dvd); the handler that was there before is kept and put
// back when KivPlayer stops.
//
// The handler table (docs/autoplay.md): the default command of a class is
// the user's default application of its content type in mimeapps.list (a
// value of desktop ids); other value names of a class are registry values
// of the key "\SOFTWARE\Classes\<class>\Shell\<verb>\command" (the verb is
// the "Shell" key's default, else "play"). The registration's command is the
// desktop entry "kivplayer-audiocd.desktop" / "kivplayer-dvd.desktop" in the
// user's applications folder, whose Exec is the quoted program, the
// arguments and %U; the previous default goes into "KivPlayer.BAK".
//
// Failures are swallowed: the operations then answer false or leave the
// values as they are.
//
// Thread: main thread (the unit remembers each class's registration).

#include <string>

inline constexpr const char* AudioCdClass = "AudioCD";
inline constexpr const char* DvdClass = "DVD";
inline constexpr const char* AutoplayBackupValue = "KivPlayer.BAK";

// valueName "" is the class's default command.
bool ReadHandler(const std::string& className, const std::string& valueName, std::string& command);
// An empty command removes the value (for the default: the line in
// mimeapps.list). True when the table could be written.
bool WriteHandler(const std::string& className, const std::string& valueName, const std::string& command);

bool GetAudioCdHandler(const std::string& valueName, std::string& command);
bool GetDvdHandler(const std::string& valueName, std::string& command);
bool SetAudioCdHandler(const std::string& valueName, const std::string& command);
bool SetDvdHandler(const std::string& valueName, const std::string& command);

// Makes programPath (a native path) with arguments the class's handler. A
// registration of this run is undone first; a default that already starts
// the same program file (a run that ended without unregistering) is not
// taken as the backup: the backup then stays as it was.
bool RegisterAudioCd(const std::string& programPath, const std::string& arguments);
bool RegisterDvd(const std::string& programPath, const std::string& arguments);
// Puts the backup back when the default is still this run's registration (a
// handler the user chose meanwhile stays), removes what the registration
// wrote, and deletes the backup value.
void UnregisterAudioCd();
void UnregisterDvd();

// The desktop id of a class's registration.
std::string AutoplayDesktopId(const std::string& className);
