// Fuzz targets that hand the input to code taking drive paths write it into a
// private folder that drive C: maps, as a file the search found would be. The
// folder is made once per process and removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/System/DriveTable.h"

namespace KivFuzz {

inline const std::string& DriveCFolder(const std::string& tag) {
    struct TFolder {
        std::string Path;
        ~TFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    };
    static TFolder folder{[&] {
        std::string name = "/tmp/kiv-fuzz-" + tag + "-XXXXXX";
        if (!::mkdtemp(name.data()))
            std::abort();
        ::setenv("KIV_DRIVES", ("C=" + name).c_str(), 1);
        Platform::ReloadDriveTable();
        return name;
    }()};
    return folder.Path;
}

}  // namespace KivFuzz
