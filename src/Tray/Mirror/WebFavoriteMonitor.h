#pragma once
// Unit WebFavoriteMonitor: the favourites mirror of KivTray. While the PC is
// connected to the music centre, a folder among the user's favourites
// (LocalDir) and a folder on the centre's share (ShareDir) repeat each
// other's creations, changes, renames and deletions.
//
// The user's favourites folder is the Favorites shell folder ($HOME/Favorites
// when it exists; the desktop keeps no such folder of its own). The share's
// root comes from "AbsoluteSharePath" of the KivLinkMedia key; the share's
// folder ("RelativeWebPath", default "\Favorites") and the favourites'
// folder name ("KivLinkMediaFavoriteFolderName", default "\KivMaster 5") are
// written back when either is missing.
//
// Construction raises (Exception) with the texts "Unable to read Favorites
// from Registry", "Unable to read AbsoluteSharePath from Registry" and
// "Unable to create Favorite folder <folder>"; the tray then runs without a
// mirror.

#include <memory>
#include <string>

#include "Tray/Mirror/DirectoryMonitor.h"
#include "Tray/Mirror/FileChangedEventHandler.h"

class TWebFavoriteMonitor : public TDirectoryMonitor {
public:
    // handler: the executor to use (nullptr: a TFileChangedEventHandler of
    // the monitor's own).
    explicit TWebFavoriteMonitor(std::unique_ptr<TFileChangedEventHandler> handler = nullptr,
                                 TMirrorWatchMode mode = TMirrorWatchMode::Auto,
                                 uint32_t pollIntervalMs = Platform::TreePollIntervalMs);
    ~TWebFavoriteMonitor() override;

    // Adds what is missing on each side from the other; deletes and updates nothing.
    void InitialPass();
    // Watches both folders (once): the favourites with the large buffer, the
    // share with the small one, sub-trees included.
    void StartWatching();

    const std::string& LocalDir() const { return m_LocalDir; }
    const std::string& ShareDir() const { return m_ShareDir; }

private:
    struct TFolders {
        std::string LocalDir;
        std::string ShareDir;
    };
    // Reads the settings and makes the folders; raises before any thread starts.
    static TFolders Settle();
    TWebFavoriteMonitor(TFolders folders, std::unique_ptr<TFileChangedEventHandler> handler,
                        TMirrorWatchMode mode, uint32_t pollIntervalMs);

    std::string m_LocalDir;
    std::string m_ShareDir;
};
