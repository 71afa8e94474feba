#pragma once
// The desktop's trash (the freedesktop.org trash layout), where a deletion
// the user may want to undo puts a file or folder instead of removing it.
//
// A path on the file system of the home trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash) goes there; a path on another mount goes to that
// mount's "$topdir/.Trash-$uid" (made with mode 0700 when missing). The
// entry's ".trashinfo" is created exclusively before the move, under the
// first free name ("a", "a.2", "a.3" ...), so two deletions never share an
// entry and a trash a file manager reads at the same time stays valid. The
// item itself is renamed into files/, never copied: a path whose trash is on
// another file system is refused.

#include <string>

namespace Platform {

// Moves path (a native path; a link is moved, not followed) to its trash.
// False, with nothing moved, when the trash cannot take it.
bool MoveToTrash(const std::string& path);

// The trash folder that MoveToTrash uses for path ("" when none).
std::string TrashFolderFor(const std::string& path);

}  // namespace Platform
