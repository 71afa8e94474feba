#pragma once
// The user's folders for tests of the search settings: a home below the given
// folder (created) with its XDG folders, and the settings unit started for the
// photo kind there, so the settings file lives inside the test's KIV_ROOT.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "MediaLibrary/KivSearchSettings.h"

inline void StartPhotoSettingsIn(const std::string& home) {
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    InitializeKivSearchUtils("PHOTO");
}
