#include "MediaLibrary/KivSearchSettings.h"

#include <cstring>
#include <mutex>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Text/TextUtils.h"

namespace {

const char* const PlayerKey = "\\Software\\Arvelon\\KivPlayer";
const char* const SettingsFileName = "SearchInfomation.kiv";
const char* const VersionLine = "Searchinfomation v1.0";

struct TProgramKind {
    const char* Program;
    const char* Kind;
};
const TProgramKind ProgramKinds[] = {
    {"KivNetMusic.exe", KindMusic}, {"KivNetRadio.exe", KindRadio}, {"KivPhoto.exe", KindPhoto},
    {"KivVoRu.exe", KindVoRu},      {"KivWeb.exe", KindWeb},        {"KivVideo.exe", KindVideo},
};

struct TUnitState {
    std::mutex Lock;
    std::string Kind;
    std::string SettingsFile;
};

TUnitState& Unit() {
    static TUnitState state;
    return state;
}

std::string WithBackslash(std::string path) {
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

// Creates a folder of the suite's form with its parents.
bool ForceSuiteDirectories(const std::string& path) {
    std::string native;
    if (!Platform::ToNativePath(path, native))
        return false;
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return Platform::MakeDirs(native, 0755);
}

bool SuiteFileExists(const std::string& path) {
    std::string native;
    return Platform::ToNativePath(path, native) && Platform::IsNativeFile(native);
}

// The registry key of a kind's own values ("PHOTO" -> "...\KivPlayer\Photo").
std::string KindKey(const std::string& kind) {
    std::string upper = UpperCase(kind);
    if (upper == KindPhoto)
        return std::string(PlayerKey) + "\\Photo";
    if (upper == KindMusic)
        return std::string(PlayerKey) + "\\Q.Tunes";
    return std::string();
}

// Copies the strings (never the objects, which the options own) of source.
void CopyStrings(const TStrings& source, TStrings& dest) {
    if (auto* music = dynamic_cast<TMusicStringList*>(&dest)) {
        music->Assign(const_cast<TStrings*>(&source));
        return;
    }
    dest.BeginUpdate();
    dest.Clear();
    for (int i = 0; i < source.Count(); ++i) dest.Add(source.Get(i));
    dest.EndUpdate();
}

}  // namespace

std::string SettingsKeyName(int key) {
    static const char* const names[] = {"Roots",   "Cuts",        "Masks",       "WhiteDrives", "GreyDrives",
                                        "Version", "UnhideFiles", "DeleteFiles", "Random",      "LastPlayed"};
    return key >= 0 && key <= 9 ? names[key] : std::string();
}

// Programs are matched by their full file names; this system has no short (8.3) names.
std::string KindFromProgram(const std::string& programFileName) {
    for (const auto& entry : ProgramKinds) {
        if (AnsiCompareText(programFileName, entry.Program) == 0)
            return entry.Kind;
    }
    return std::string();
}

void InitializeKivSearchUtils() {
    InitializeKivSearchUtils(KindFromProgram(GetApplicationName()));
}

void InitializeKivSearchUtils(const std::string& kind) {
    std::string file = kind.empty() ? std::string() : GetDatabaseDirectory(kind);
    if (!file.empty())
        file += SettingsFileName;
    {
        TUnitState& unit = Unit();
        std::lock_guard<std::mutex> guard(unit.Lock);
        unit.Kind = kind;
        unit.SettingsFile = file;
    }
    if (!file.empty() && (kind == KindMusic || kind == KindPhoto || kind == KindVideo)) {
        EnsureVersion();
        InitializeSearchRoots(kind);
    }
}

std::string GetSearchKind() {
    TUnitState& unit = Unit();
    std::lock_guard<std::mutex> guard(unit.Lock);
    return unit.Kind;
}

std::string GetSettingsFileName() {
    TUnitState& unit = Unit();
    std::lock_guard<std::mutex> guard(unit.Lock);
    return unit.SettingsFile;
}

std::string GetAppDataDatabaseFolder() {
    std::string appData = GetAppDataFolder();
    return appData.empty() ? std::string() : WithBackslash(appData) + "KivMediaDatabase";
}

std::string GetDatabaseDirectory(const std::string& kind) {
    std::string def;
    std::string program = GetApplicationPath();
    if (!program.empty() && program[0] == '/' && Platform::FromNativePath(program, def)) {
        def = WithBackslash(def) + "KivMediaDatabase";
    } else {
        def.clear();
    }
    std::string dir;
    try {
        Platform::TRegistry reg;
        if (reg.OpenKey(PlayerKey, true)) {
            dir = reg.ReadString("Database");
            if (dir.empty()) {
                dir = GetAppDataDatabaseFolder();
                if (dir.empty())
                    dir = def;
                if (!dir.empty())
                    reg.WriteString("Database", dir);
            }
        } else {
            dir = def;
        }
    } catch (const std::exception&) {
        dir = def;
    }
    if (dir.empty())
        return std::string();
    dir = WithBackslash(dir);
    std::string upper = UpperCase(kind);
    if (upper == "PHOTO") {
        dir += "Photo\\";
    } else if (upper == "Q.WAVES") {
        dir += "Q.Waves\\";
    } else if (upper == "WEB") {
        dir += "Web";
    } else if (upper == "VIDEO") {
        dir += "Video";
    } else if (upper == "SYNCDB") {
        dir += "SyncDB\\";
    }
    dir = WithBackslash(dir);
    if (!ForceSuiteDirectories(dir))
        return std::string();
    return dir;
}

std::string GetThumbnailCacheDirectory(const std::string& kind) {
    if (ProductType() != 1)
        return std::string();
    std::string upper = UpperCase(kind);
    std::string def, oldValue;
    if (upper == KindPhoto) {
        def = "E:\\Cache\\PhotoThumbnailCache";
        oldValue = "PhotoThumbnailCache";
    } else if (upper == KindMusic) {
        def = "E:\\Cache\\AlbumThumbnailCache";
        oldValue = "AlbumThumbnailCache";
    } else {
        return std::string();
    }
    std::string dir;
    try {
        Platform::TRegistry reg;
        if (reg.OpenKey(KindKey(kind), true)) {
            dir = reg.ReadString("ThumbnailCache");
            if (dir.empty()) {
                dir = def;
                // Recorded where it is read again (and, as before, under the old name).
                reg.WriteString("ThumbnailCache", dir);
                reg.WriteString(oldValue, dir);
            }
        }
    } catch (const std::exception&) {
    }
    if (dir.empty())
        dir = def;
    dir = WithBackslash(dir);
    ForceSuiteDirectories(dir);
    return dir;
}

bool LoadSettings(TMusicStringOptions& options) {
    std::string file = GetSettingsFileName();
    return !file.empty() && options.LoadFromFile(file);
}

bool SaveSettingsKeys(TMusicStringOptions& options, const std::vector<std::string>& keys) {
    std::string file = GetSettingsFileName();
    return !file.empty() && options.SaveToFile(file, keys);
}

bool GetList(int key, TStringList& list) {
    TMusicStringOptions options;
    bool loaded = LoadSettings(options);
    list.SetSorted(false);
    CopyStrings(options.GetList(SettingsKeyName(key)), list);
    if (key != skLastPlayed)
        list.SetSorted(true);
    return loaded;
}

bool SetList(int key, TStrings& list) {
    TMusicStringOptions options;
    LoadSettings(options);
    std::string name = SettingsKeyName(key);
    CopyStrings(list, options.GetList(name));
    return SaveSettingsKeys(options, {name});
}

bool EnsureVersion() {
    TMusicStringOptions options;
    if (!LoadSettings(options))
        return false;
    TMusicStringList& version = options.GetList(SettingsKeyName(skVersion));
    if (version.Count() > 0)
        return true;
    version.Add(VersionLine);
    return SaveSettingsKeys(options, {SettingsKeyName(skVersion)});
}

void AddRoot(TMusicStringOptions& options, const std::string& path) {
    std::string p = WithBackslash(path);
    AddRootFolder(p, options.GetList(SettingsKeyName(skRoots)), options.GetList(SettingsKeyName(skCuts)));
    if (p.size() >= 2 && p[1] == ':') {
        std::string drive = p.substr(0, 2) + "\\";
        TMusicStringList& grey = options.GetList(SettingsKeyName(skGreyDrives));
        if (IndexOfText(drive, grey) < 0)
            grey.Add(drive);
    }
}

bool InitializeSearchRoots(const std::string& kind) {
    std::string file = GetSettingsFileName();
    if (file.empty() || !SuiteFileExists(file))
        return false;
    TMusicStringOptions options;
    LoadSettings(options);
    std::string upper = UpperCase(kind);
    uint8_t productType = ProductType();

    std::string device;
    TKivLinkMediaRegistry settings;
    std::string shareRoot = settings.ReadString(6);
    if ((productType == 1 || productType == 2) && !shareRoot.empty()) {
        int folderSetting = upper == KindMusic ? 7 : upper == KindPhoto ? 8 : upper == KindVideo ? 9 : 0;
        if (folderSetting)
            device = shareRoot + settings.ReadString(folderSetting);
    }
    std::string local;
    if (productType != 1) {
        if (upper == KindMusic) {
            local = GetMyMusicFolder();
        } else if (upper == KindPhoto) {
            local = GetMyPicturesFolder();
        } else if (upper == KindVideo) {
            local = GetMyVideoFolder();
        }
    }
    if (!device.empty())
        AddRoot(options, device);
    if (!local.empty())
        AddRoot(options, local);

    if (upper == KindMusic || upper == KindPhoto) {
        std::string additional;
        try {
            Platform::TRegistry reg;
            if (reg.OpenKeyReadOnly(KindKey(kind)))
                additional = reg.ReadString("AdditionalSearchPaths");
        } catch (const std::exception&) {
        }
        TStringList folders;
        folders.SetCommaText(additional);
        for (int i = 0; i < folders.Count(); ++i) {
            if (!folders.Get(i).empty())
                AddRoot(options, folders.Get(i));
        }
    }
    // Changes AddRoot made to "Cuts" stay in memory: only the roots and their drives are stored.
    return SaveSettingsKeys(options, {SettingsKeyName(skRoots), SettingsKeyName(skGreyDrives)});
}

TKivSearchSettings::TKivSearchSettings()
    : m_GreyDrives(std::make_unique<TStringList>()), m_WhiteDrives(std::make_unique<TStringList>()) {}

void TKivSearchSettings::LoadGreyDrives() {
    m_GreyDrives->Clear();
    GetList(skGreyDrives, *m_GreyDrives);
}

bool TKivSearchSettings::SaveGreyDrives() {
    return SetList(skGreyDrives, *m_GreyDrives);
}

std::string DateTimeToKeyString(TDateTime time) {
    std::string key(sizeof time, '\0');
    std::memcpy(key.data(), &time, sizeof time);
    return key;
}

TDateTime KeyStringToDateTime(const std::string& s) {
    TDateTime time = 0;
    if (s.size() >= sizeof time)
        std::memcpy(&time, s.data(), sizeof time);
    return time;
}
