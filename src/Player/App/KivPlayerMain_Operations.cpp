#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/FormKit.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/System/Process.h"
#include "Platform/System/ShellFolders.h"
#include "Player/App/KivPlayerMain.h"

namespace {

constexpr const char* ArvelonKivPlayerKey = "\\Software\\Arvelon\\KivPlayer";
constexpr const char* ClientKey = "\\Software\\Arvelon\\KivClient";

std::string WithBackslash(const std::string& path) {
    return !path.empty() && path.back() != '\\' ? path + "\\" : path;
}

// Deletes the compatibility-layer values of the suite under the one store.
bool RemoveLayersUnder(Platform::TRegistry& reg) {
    if (!reg.OpenKey(CompatibilityLayersKey, false))
        return false;
    bool deleted = false;
    for (const std::string& name : reg.GetValueNames())
        if (name.find("Kiv") != std::string::npos)
            deleted = reg.DeleteValue(name) || deleted;
    reg.CloseKey();
    return deleted;
}

std::string ShellFolderValue(const std::string& name) {
    Platform::TRegistry reg;
    std::string value;
    if (reg.OpenKeyReadOnly(ShellFoldersKey))
        reg.TryReadString(name, value);
    return value;
}

std::string DrivePathOf(Platform::TShellFolder folder) {
    std::string native = Platform::ShellFolder(folder), path;
    if (native.empty() || !Platform::FromNativePath(native, path))
        return std::string();
    return path;
}

// Removes a native folder only when it is empty (as the platform's
// folder removal does): a folder the user still keeps files in stays.
void RemoveEmptyFolder(const std::string& native) {
    std::error_code error;
    if (Platform::NativeEntryKind(native) == Platform::TNativeEntryKind::Folder &&
        std::filesystem::is_empty(native, error))
        std::filesystem::remove(native, error);
}

std::unique_ptr<Platform::TProcess>& UpdateNotifier() {
    static std::unique_ptr<Platform::TProcess> process;
    return process;
}

}  // namespace

bool RemoveCompatibilityLayers() {
    try {
        // The original looked under the user's and the machine's part; the
        // store has one root, so one pass covers both.
        Platform::TRegistry reg;
        return RemoveLayersUnder(reg);
    } catch (...) {
        return false;
    }
}

bool IsUserAnAdmin() {
    // A relaunch through the suite's launcher only undid compatibility
    // flags of the original platform; nothing here sets them.
    return false;
}

std::string InstalledVersionText() {
    const char* key = ProductType() == 1       ? "\\SOFTWARE\\Arvelon\\KivMaster 5"
                      : ProductNameCode() == 1 ? "\\SOFTWARE\\Arvelon\\KivPort"
                                               : "\\SOFTWARE\\Arvelon\\KivPlayer";
    Platform::TRegistry reg;
    // The store has one root, so the version key may be the player's own
    // settings key: without the version values nothing is installed.
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists("dwMajorVersion"))
        return std::string();
    std::string text;
    for (const char* name : {"dwMajorVersion", "dwMinorVersion", "dwBugfixVersion", "dwBuildVersion"}) {
        if (!text.empty())
            text += ".";
        text += std::to_string(reg.ReadInteger(name));
    }
    return text;
}

bool IsUpdateNoticeDue() {
    try {
        const std::string current = InstalledVersionText();
        Platform::TRegistry reg;
        if (reg.OpenKey(UpdateNotificationKey, false) && reg.ValueExists("PreviousVersion")) {
            const std::string previous = reg.ReadString("PreviousVersion");
            reg.WriteString("PreviousVersion", current);
            if (previous != current) {
                reg.WriteBool("DoNotShowAgain", false);
                return true;
            }
            return !reg.ReadBool("DoNotShowAgain");
        }
        if (!reg.OpenKey(UpdateNotificationKey, true))
            return false;
        reg.WriteString("PreviousVersion", current);
        reg.WriteBool("DoNotShowAgain", true);
        return false;
    } catch (...) {
        return false;
    }
}

bool ShowUpdateNotice(bool start) {
    const bool due = IsUpdateNoticeDue();
    if (due && start) {
        const std::string program = Platform::ExecutableFolder() + "/" + UpdateNotifierProgram;
        if (Platform::NativeEntryKind(program) != Platform::TNativeEntryKind::File) {
            DWriteLn("ShowUpdateNotice: no " + program);
        } else {
            std::string error;
            UpdateNotifier() = Platform::StartProcess({program}, {}, &error);
            if (!UpdateNotifier())
                DWriteLn("ShowUpdateNotice: " + program + " did not start: " + error);
        }
    }
    return due;
}

bool IsClientInstalled() {
    try {
        Platform::TRegistry reg;
        return reg.OpenKeyReadOnly(ClientKey) && reg.ValueExists("KivClientExists");
    } catch (...) {
        return false;
    }
}

bool NeedsClientMigration() {
    return IsClientInstalled() && ProductType() == 2;
}

bool IsClientNoticeShown() {
    try {
        Platform::TRegistry reg;
        bool shown = false;
        return reg.OpenKeyReadOnly(ArvelonKivPlayerKey) &&
               reg.TryReadBool("KivClientInstallationNotified", shown) && shown;
    } catch (...) {
        return false;
    }
}

void ShowClientNotice(bool remember) {
    try {
        const std::string friendly = ProductFriendlyName();
        const std::string product = GetProductName();
        ShowMessageBox(nullptr, friendly,
                       Format(GetString(TTextId::ClientInstallationNotice),
                              {friendly, friendly, product, friendly, product}),
                       TMessageBoxKind::TaskModal);
        if (remember) {
            Platform::TRegistry reg;
            if (reg.OpenKey(ArvelonKivPlayerKey, true))
                reg.WriteBool("KivClientInstallationNotified", true);
        }
    } catch (...) {
    }
}

void GetSharedMusicFolder(std::string& folder) {
    folder.clear();
    try {
        folder = ShellFolderValue("CommonMusic");
        if (folder.empty())
            folder = ShellFolderValue("My Music");
        if (folder.empty())
            folder = DrivePathOf(Platform::TShellFolder::Music);
    } catch (...) {
        folder.clear();
    }
}

void GetDefaultDatabaseFolder(std::string& folder) {
    folder.clear();
    try {
        std::string appData = ShellFolderValue("AppData");
        if (appData.empty())
            appData = DrivePathOf(Platform::TShellFolder::AppData);
        if (!appData.empty())
            folder = WithBackslash(appData) + "KivMediaDatabase";
    } catch (...) {
        folder.clear();
    }
}

void EmptyDatabaseFolders(const std::string& root) {
    struct TFolder {
        const char* Name;
        bool Favorites;
    };
    // The suite's own folders first, deepest first, the root last.
    static constexpr TFolder Folders[] = {
        {"\\Q.Waves\\Backup\\", false},
        {"\\Q.Waves\\", true},
        {"\\Photo\\Backup\\", false},
        {"\\Photo\\", true},
        {"\\SyncDB\\", false},
        {"\\KivVoRu DB\\Backup\\", false},
        {"\\KivVoRu DB\\", false},
        {"\\Transcode\\", false},
        {"\\MusicCover\\", false},
        {"\\Backup\\", false},
        {"\\", true},
    };
    try {
        std::string base = root;
        while (!base.empty() && base.back() == '\\') base.pop_back();
        for (const TFolder& entry : Folders) {
            std::string native;
            if (!Platform::ToNativePath(base + entry.Name, native))
                continue;
            while (native.size() > 1 && native.back() == '/') native.pop_back();
            if (Platform::NativeEntryKind(native) != Platform::TNativeEntryKind::Folder)
                continue;
            if (std::string(entry.Name) == "\\") {
                // "Database" may name a folder the user keeps other files in:
                // only the suite's database files go.
                Platform::DeleteNativeFiles(native, "Database.sqlite*");
                Platform::DeleteNativeFiles(native, "*.kiv");
            } else {
                Platform::DeleteNativeFiles(native, "*.*");
            }
            if (entry.Favorites)
                RemoveEmptyFolder(native + "/Favorites");
            RemoveEmptyFolder(native);
        }
    } catch (...) {
    }
}

void MigrateClientInstallation() {
    try {
        SetProductType(0);
        Platform::TRegistry reg;
        if (reg.OpenKey("\\Software\\Arvelon\\KivLinkMedia", false))
            reg.WriteString("AbsoluteSharePath", "");
        reg.CloseKey();
        if (reg.OpenKey("\\Software\\arvelon\\KivPlayer\\RecordConfig", false)) {
            std::string music;
            GetSharedMusicFolder(music);
            reg.WriteString("FilesLocation", music);
            reg.WriteBool("CopyToXVM", false);
        }
        reg.CloseKey();
        std::string database;
        if (reg.OpenKey(ArvelonKivPlayerKey, false))
            database = reg.ReadString("Database");
        reg.CloseKey();
        if (database.empty())
            GetDefaultDatabaseFolder(database);
        if (!database.empty())
            EmptyDatabaseFolders(database);
    } catch (...) {
    }
}
