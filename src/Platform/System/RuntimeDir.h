#pragma once
// Where the suite keeps its per-user state.
//
// KIV_ROOT, when set, isolates everything a test touches: the runtime folder of
// named objects ($KIV_ROOT/run), the registry store, the drive table and data.
// Otherwise the runtime folder is $XDG_RUNTIME_DIR/kiv, or, where that does not
// exist, a folder under the temporary directory named by the uid.

#include <string>

namespace Platform {

// $KIV_ROOT, or "" when unset.
std::string KivRoot();

// The per-user runtime folder for named objects and message-window sockets,
// created with mode 0700 on first use. Raises std::runtime_error, with a message
// that names the folder and says what is wrong, when the folder exists but is
// not a directory (a link is refused too) owned by this user, or is open to
// others (any group or other permission bit): then another user could see,
// forge or have planted the suite's named objects. Such a folder is refused as
// it is, never repaired.
const std::string& RuntimeDir();
// A sub-folder of the runtime folder ("msg"), made and refused by the same
// rules; answers its path.
std::string RuntimeSubDir(const std::string& name);

// Folder for the user's configuration (the registry store): $KIV_ROOT/config,
// or $XDG_CONFIG_HOME/kiv, or ~/.config/kiv. Created 0700 on first use.
const std::string& ConfigDir();

// Folder for the user's data: $KIV_ROOT/data, or $XDG_DATA_HOME/kiv, or
// ~/.local/share/kiv. Created 0700 on first use.
const std::string& DataDir();

// Creates path and its missing parents with the given mode; true when it is a
// directory afterwards.
bool MakeDirs(const std::string& path, unsigned mode);

}  // namespace Platform
