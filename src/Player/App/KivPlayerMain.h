#pragma once
// The program KivPlayer: everything that runs before the main form exists,
// then the main form (TKivLinkApplication) and, only when its set-up opened
// the bus and built the panel, the message loop.
//
// Program block, in order: the single-instance lock (a second instance ends
// at once with code 0); no relaunch (the administrator query answers false
// here, so the compatibility layers are never looked at during start-up); the
// client migration when the client is installed and the product type is 2;
// the update notice; the title ("KivPort" with the link hardware); the main
// form; the loop. SIGTERM ends the session's way (WM_QUERYENDSESSION): the
// sources' arrangement is saved and the nodes closed before the program ends
// with code 0.
//
// The start-up operations below each open their own registry cursor and
// swallow every failure, answering their default (false, ""). The store has
// one root: the keys the original read from the machine's part of the
// registry (installed version, compatibility layers, shell folders) are read
// from that one root too.
//
// Continued in KivPlayerMain_Operations.cpp (the start-up operations).

#include <string>

// Answers the program's exit code.
int KivPlayerMain(int argc, char** argv);

// Deletes every value whose name contains "Kiv" (case-sensitive) under
// "Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags\Layers";
// true when at least one went.
bool RemoveCompatibilityLayers();
// Whether the administrator query allows a relaunch: never on this platform.
bool IsUserAnAdmin();
// Compares the installed version with "PreviousVersion" under
// "\Software\arvelon\KivPlayer\UpdateNotification" and records it: true after
// a version change, else the negation of "DoNotShowAgain". The first run
// records the version with "DoNotShowAgain" true and answers false.
bool IsUpdateNoticeDue();
// The installed version text ("5.1.0.12"), "" when the version key is missing.
std::string InstalledVersionText();
// IsUpdateNoticeDue; when due and start, starts "updatenotifier.exe" from
// the executable's folder (from an argument vector) when it lies there, else
// logs that it is missing. Answers the due flag.
bool ShowUpdateNotice(bool start);
bool IsClientInstalled();
// IsClientInstalled and the product type is 2.
bool NeedsClientMigration();
void MigrateClientInstallation();
bool IsClientNoticeShown();
// The client-installation notice (text 2150); remember: store that it was shown.
void ShowClientNotice(bool remember);
// The shared music folder as a drive path: "CommonMusic" of the shell
// folders key, else "My Music", else the XDG music folder. "" when none.
void GetSharedMusicFolder(std::string& folder);
// "<AppData>\KivMediaDatabase" as a drive path; "" when there is no AppData.
void GetDefaultDatabaseFolder(std::string& folder);
// Empties and removes the suite's database sub-folders of root (a drive
// path). In root itself only "Database.sqlite*" and "*.kiv" files go: the
// folder may be one the user chose and shares with files of their own.
// Folders are removed only when empty. Failures are ignored.
void EmptyDatabaseFolders(const std::string& root);

// Program names as the package's update notice expects them.
inline constexpr const char* UpdateNotifierProgram = "updatenotifier.exe";
inline constexpr const char* UpdateNotificationKey = "\\Software\\arvelon\\KivPlayer\\UpdateNotification";
inline constexpr const char* CompatibilityLayersKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
inline constexpr const char* ShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
