#pragma once
// The user's shell folders, from the XDG user directories.
//
// Desktop, Pictures, Music and Videos come from user-dirs.dirs
// ($XDG_CONFIG_HOME, else ~/.config) as xdg-user-dirs writes it
// (XDG_PICTURES_DIR="$HOME/Pictures"). Where the file names no folder, the
// conventional folder under $HOME is answered when it exists (Desktop: always,
// as xdg-user-dirs does). AppData is the XDG data home ($XDG_DATA_HOME, else
// ~/.local/share). Answers are native paths without a trailing '/', or "" when
// there is no such folder; the media library converts them to drive paths.

#include <string>

namespace Platform {

// Favorites: $HOME/Favorites when that folder exists (the desktop has no
// favourites folder of its own), else "".
enum class TShellFolder { Desktop, Pictures, Music, Videos, AppData, Favorites };

std::string ShellFolder(TShellFolder folder);

}  // namespace Platform
