#pragma once
// The desktop's table of default applications, as far as the suite's
// autoplay registrations need it: the user's mimeapps.list
// ($XDG_CONFIG_HOME/mimeapps.list, else ~/.config/mimeapps.list), section
// "[Default Applications]", one line "<content type>=<desktop ids>" per type,
// and the desktop entries (.desktop files) of the user's applications folder
// ($XDG_DATA_HOME/applications, else ~/.local/share/applications).
//
// Editing keeps every other byte of mimeapps.list as it was: a change
// replaces, inserts or removes exactly one line (and the section header the
// insertion had to add), so that undoing a registration leaves the file as
// the user had it. Every write goes through the safe-write path.
//
// The file and the entries are the desktop's and other programs': their
// contents are outside input. Desktop ids read from them are used only when
// they are plain file names ending in ".desktop".
//
// Thread: any; the files are not locked against other programs (the
// desktop's own tools do not lock them either).

#include <string>

namespace Platform {

std::string UserMimeAppsPath();
std::string UserApplicationsFolder();

// A plain file name ending in ".desktop" (no folder, no control characters).
bool IsDesktopId(const std::string& id);

// The value of the type's line in the first "[Default Applications]"
// section (the desktop ids, ";"-separated, as written); false when the file,
// the section or the line is missing.
bool ReadDefaultApplication(const std::string& contentType, std::string& value);

// What SetDefaultApplication added besides the line, so that removing the
// line again can take it away too.
struct TMimeAppsEdit {
    bool CreatedFile = false;     // the file did not exist
    bool AddedSection = false;    // the section header was appended
    bool AddedLineBreak = false;  // the file did not end in a line break
};

// Sets the type's line to value (replacing the first such line of the
// section, else inserting one at the section's end, else appending the
// section). An empty value removes the line; edit then names what the
// insertion added (the header of a section left empty, a file left empty
// that it created). False when the file cannot be read or written, or value
// holds a line break.
bool SetDefaultApplication(const std::string& contentType, const std::string& value,
                           TMimeAppsEdit* edit = nullptr);

// The Exec value of a desktop entry of the user's applications folder, then
// of $XDG_DATA_DIRS/applications (default /usr/local/share:/usr/share); false
// when none is found or id is no desktop id.
bool ReadDesktopExec(const std::string& id, std::string& exec);

// Writes a desktop entry into the user's applications folder (made when
// missing); false for an id that is no desktop id or a failed write.
bool WriteDesktopEntry(const std::string& id, const std::string& contents);
// Deletes the user's desktop entry when it holds exactly contents (a file
// someone else rewrote stays); true when it is gone.
bool RemoveDesktopEntry(const std::string& id, const std::string& contents);

// The program of a command line (an Exec value): the first argument, quoted
// ("..." with backslash escapes) or, unquoted, up to the first blank.
std::string CommandProgram(const std::string& command);
// program as the first argument of an Exec value: quoted, with '"', '`',
// '$' and '\' escaped. Empty for a program holding a control character.
std::string QuoteExecArgument(const std::string& program);
// A value as a desktop entry stores it (backslash escapes of the key file).
std::string EscapeDesktopValue(const std::string& value);

}  // namespace Platform
