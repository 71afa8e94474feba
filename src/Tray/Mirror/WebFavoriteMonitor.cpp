#include "Tray/Mirror/WebFavoriteMonitor.h"

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/ShellFolders.h"

namespace {

constexpr const char* DefaultRelativeWebPath = "\\Favorites";
constexpr const char* DefaultFavoriteFolderName = "\\KivMaster 5";

}  // namespace

TWebFavoriteMonitor::TFolders TWebFavoriteMonitor::Settle() {
    std::string favorites;
    const std::string nativeFavorites = Platform::ShellFolder(Platform::TShellFolder::Favorites);
    if (!nativeFavorites.empty())
        Platform::FromNativePath(nativeFavorites, favorites);
    favorites = KivAnsiTrim(favorites);
    if (favorites.empty())
        throw Exception("Unable to read Favorites from Registry");

    std::string share, relative, folderName;
    {
        Platform::TRegistry registry;
        if (registry.OpenKeyReadOnly(KivLinkMediaKey)) {
            registry.TryReadString("AbsoluteSharePath", share);
            registry.TryReadString("RelativeWebPath", relative);
            registry.TryReadString("KivLinkMediaFavoriteFolderName", folderName);
        }
    }
    share = KivAnsiTrim(share);
    relative = KivAnsiTrim(relative);
    folderName = KivAnsiTrim(folderName);
    if (share.empty())
        throw Exception("Unable to read AbsoluteSharePath from Registry");
    if (relative.empty() || folderName.empty()) {
        relative = DefaultRelativeWebPath;
        folderName = DefaultFavoriteFolderName;
        Platform::TRegistry registry;
        if (registry.OpenKey(KivLinkMediaKey, false)) {
            registry.WriteString("RelativeWebPath", relative);
            registry.WriteString("KivLinkMediaFavoriteFolderName", folderName);
        }
    }
    while (share.size() > 3 && share.back() == '\\') share.pop_back();
    TFolders folders{favorites + folderName, share + relative};
    for (const std::string* folder : {&folders.LocalDir, &folders.ShareDir})
        if (!KivDirectoryExists(*folder) && !KivForceDirectories(*folder))
            throw Exception("Unable to create Favorite folder " + *folder);
    return folders;
}

TWebFavoriteMonitor::TWebFavoriteMonitor(std::unique_ptr<TFileChangedEventHandler> handler,
                                         TMirrorWatchMode mode, uint32_t pollIntervalMs)
    : TWebFavoriteMonitor(Settle(), std::move(handler), mode, pollIntervalMs) {}

TWebFavoriteMonitor::TWebFavoriteMonitor(TFolders folders, std::unique_ptr<TFileChangedEventHandler> handler,
                                         TMirrorWatchMode mode, uint32_t pollIntervalMs)
    : TDirectoryMonitor(handler ? std::move(handler) : std::make_unique<TFileChangedEventHandler>()),
      m_LocalDir(std::move(folders.LocalDir)),
      m_ShareDir(std::move(folders.ShareDir)) {
    SetWatchMode(mode, pollIntervalMs);
}

TWebFavoriteMonitor::~TWebFavoriteMonitor() = default;

void TWebFavoriteMonitor::InitialPass() {
    Scan(m_LocalDir, m_ShareDir);
    Scan(m_ShareDir, m_LocalDir);
}

void TWebFavoriteMonitor::StartWatching() {
    if (!Watchers().empty())
        return;
    AddWatch(m_LocalDir, m_ShareDir, false, true, MirrorFilter);
    AddWatch(m_ShareDir, m_LocalDir, true, true, MirrorFilter);
}
