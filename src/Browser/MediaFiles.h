#pragma once
// Helpers of the browser form's unit: the media files among dropped paths,
// the recursive folder scan behind it, and a duration as the screens show it.
//
// Paths are the suite's ("C:\music\a.mp3"); the scan lists folders through
// the drive table. Thread: any (no shared state), though the form calls them
// on the main thread.

#include <cstdint>
#include <string>
#include <vector>

// The extensions ("." included) that a program collects from drops: the music
// browser's (program file "KivNetMusic.exe") or the photo browser's
// ("KivPhoto.exe"), compared without case; none for any other program.
std::vector<std::string> MediaFileExtensions(const std::string& programName);

// Appends to files the media files among paths: a path naming a file is taken
// when its extension is the program's, a folder contributes every such file
// below it (ScanFolder); a path that names neither is dropped. A program
// without extensions collects nothing.
void CollectMediaFiles(const std::vector<std::string>& paths, std::vector<std::string>& files,
                       const std::string& programName);
// The same for the running program (GetApplicationName).
void CollectMediaFiles(const std::vector<std::string>& paths, std::vector<std::string>& files);

// Appends folder + name of every file below folder (a suite path ending in
// "\") whose extension is among extensions (without case), sub-folders
// depth-first in the file system's order. Linked folders are not entered (a
// link may lead back to an ancestor), and a folder that cannot be listed is
// passed over.
void ScanFolder(const std::string& folder, std::vector<std::string>& list,
                const std::vector<std::string>& extensions);

// "m:ss" below an hour, "h:mm:ss" from an hour on.
std::string FormatDuration(int32_t seconds);
