#pragma once
// The media search engine: walks folders of the drives and reports the media
// files whose extension is in the kind's extension list.
//
// - TSearchEngine::UpdateSearch walks the stored roots, skipping the cuts.
// - TSearchEngine::CompleteSearch walks a whole drive, builds a tree of folder
//   nodes with file counts and chooses from it the roots (where the media
//   live) and the cuts (subtrees full of other files) that later update walks
//   use.
// - TDragNDropSearchEngine folds dropped files and folders into the lists of
//   roots and cuts and reports the media files they hold.
//
// Paths are the suite's drive paths; every folder path carries a trailing
// "\". The engines read and write no settings: the search thread loads and
// stores "Roots" and "Cuts". Folders are listed through Platform::TFileEnum,
// so folders reached through symbolic links are not walked, and only regular
// files are reported. Folder names holding a backslash cannot be named by a
// drive path and are passed over. A walk does not enter the root folder of
// another drive (C: is "/", so the share and every mount lie inside it): each
// file is found once, under its own drive.
//
// Thread: an engine runs on the search thread; only SetStopped may be called
// from another thread. Events run on the walking thread; an exception of an
// event handler ends the listing of that folder in the complete walk and
// passes out of the update walk.

#include <atomic>
#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"
#include "Platform/Classes/Strings.h"
#include "Platform/System/FileEnum.h"

// The platform's directory entry of a found file: name, attributes, 64-bit
// size, creation, last-access and last-write file times.
using TSearchRec = Platform::TFileEnumEntry;

// Sender: the engine (update walk, drag and drop) or the node (complete walk);
// Folder: the file's folder with trailing "\"; Entry: its directory entry.
using TSearchFileEvent = TMethod<void(TObject* Sender, const std::string& Folder, const TSearchRec& Entry)>;
// Sender: the node being scanned; Folder: the subfolder, no trailing "\".
using TSearchFolderEvent = TMethod<void(TObject* Sender, const std::string& Folder)>;

// Smallest size of a media file, and of a ".wav" file.
inline constexpr uint64_t MinMediaFileSize = 128;
inline constexpr uint64_t MinWaveFileSize = 5242880;
// A folder without media with at least this many files becomes a cut.
inline constexpr int MinCutFileCount = 6;

class TSearchEngine;

// One folder visited by the complete walk. Created and owned by its engine.
class TNode : public TObject {
public:
    // Attaches the node to the engine's Nodes.
    explicit TNode(TSearchEngine* engine);
    // Unmarks the node, detaches it from its parent and its children (which
    // are not freed) and removes it from the engine's Nodes.
    ~TNode() override;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    const std::string& GetPath() const { return m_Path; }
    int GetMediaCount() const { return m_MediaCount; }
    int GetFileCount() const { return m_FileCount; }
    TNode* GetParent() const { return m_Parent; }
    TSearchEngine* GetEngine() const { return m_Engine; }
    const std::vector<TNode*>& GetChildren() const { return m_Children; }

    // Adds the node to, or removes it from, the engine's RootNodes / CutNodes;
    // nothing when it already is as asked.
    void SetRoot(bool root);
    void SetCut(bool cut);
    bool IsRoot() const;
    bool IsCut() const;
    // Moves the node to the end of parent's children; nullptr detaches it.
    void SetParent(TNode* parent);

    // Walks folder (trailing "\") whose native path is nativeFolder, building
    // the child nodes, counting files and choosing roots and cuts on the way
    // up.
    void Scan(const std::string& folder, const std::string& nativeFolder);

private:
    friend class TSearchEngine;
    // Marks as cuts the direct children without media holding at least
    // MinCutFileCount files.
    static void MarkCuts(TNode* node);
    // Subtracts child's counts, detaches it, marks it as a root, MarkCuts.
    void PromoteChild(TNode* child);

    std::string m_Path;
    int m_MediaCount = 0;
    int m_FileCount = 0;
    TNode* m_Parent = nullptr;
    TSearchEngine* m_Engine = nullptr;  // not owned
    std::vector<TNode*> m_Children;     // not owned (the engine owns every node)
};

class TSearchEngine : public TObject {
public:
    // ExcludedFolders: "A:\Recycled\" .. "Z:\Recycled\" and "A:\Recycler\" ..
    // "Z:\Recycler\", the Windows and common-files folders when there are
    // any, and the system folders of C: (GetSystemFolders); AllowedFolders:
    // the program's folder and the desktop folder.
    TSearchEngine();
    ~TSearchEngine() override;
    TSearchEngine(const TSearchEngine&) = delete;
    TSearchEngine& operator=(const TSearchEngine&) = delete;

    void SetRootPath(const std::string& path);
    const std::string& GetRootPath() const { return m_RootPath; }
    // Media extensions with their dot (".jpg"), compared without case; not
    // owned, read when a walk starts.
    void SetExtensions(TStrings* list) { m_Extensions = list; }
    TStrings* GetExtensions() const { return m_Extensions; }

    // Complete walk from RootPath; afterwards RootNodes and CutNodes hold the
    // chosen folders. A stopped walk leaves them as they were at the stop.
    void CompleteSearch();
    // Update walk of every folder of roots, in order, not entering the
    // folders of cuts (whole paths, compared without case).
    void UpdateSearch(const TStrings& roots, const TStrings& cuts);
    // One folder of the update walk and everything below it.
    void SearchFolder(const std::string& folder, const TStrings& cuts);

    // Whether the files of a folder are taken (folder paths with or without
    // the trailing "\").
    bool IsFolderSearchable(const std::string& path);
    // 0 when the nearest marked ancestor of path is a root node, 1 when it is
    // a cut node, 2 when no ancestor is marked. Paths compare exactly.
    int NearestMark(const std::string& path) const;

    const std::vector<TNode*>& GetNodes() const { return m_Nodes; }
    const std::vector<TNode*>& GetRootNodes() const { return m_RootNodes; }
    const std::vector<TNode*>& GetCutNodes() const { return m_CutNodes; }
    // The lists of rule 1; callers may change them before a walk.
    TStringList& GetExcludedFolders() {
        m_FolderListsChanged = true;
        return m_ExcludedFolders;
    }
    TStringList& GetAllowedFolders() {
        m_FolderListsChanged = true;
        return m_AllowedFolders;
    }

    // Set by the owner, from any thread, to end a walk early; read before every
    // directory entry. Only ever goes from false to true during a walk.
    void SetStopped(bool stopped) { m_Stopped.store(stopped, std::memory_order_relaxed); }
    bool GetStopped() const { return m_Stopped.load(std::memory_order_relaxed); }

    // Whether a file entry of an accepted folder is a media file: size, and
    // extension in the list taken when the walk started.
    bool IsMediaFile(const TSearchRec& entry) const;
    // The extension part of that test alone (no size needed).
    bool IsMediaExtension(const std::string& name) const;

    TSearchFolderEvent OnFolder;
    TSearchFileEvent OnFile;

private:
    friend class TNode;
    void FreeNodes();
    void PrepareWalk();
    // nativeFolder is the folder of a drive in the drive table.
    bool IsDriveRoot(const std::string& nativeFolder) const;
    void RefreshFolderLists();
    // The update walk below one folder; native is its native path.
    void WalkFolder(const std::string& folder, const std::string& native,
                    const std::unordered_set<std::string>& cuts);

    std::vector<TNode*> m_Nodes;      // owned
    std::vector<TNode*> m_RootNodes;  // subset of m_Nodes
    std::vector<TNode*> m_CutNodes;   // subset of m_Nodes
    std::string m_RootPath;
    TStrings* m_Extensions = nullptr;  // not owned
    TStringList m_ExcludedFolders;
    TStringList m_AllowedFolders;
    std::atomic<bool> m_Stopped{false};

    // Lower-cased forms, refreshed when a walk starts or the lists change.
    bool m_FolderListsChanged = true;
    std::vector<std::string> m_ExcludedLower;
    std::vector<std::string> m_AllowedLower;
    std::unordered_set<std::string> m_ExtensionSet;
    std::unordered_set<std::string> m_DriveFolders;  // native, taken when a walk starts
    bool m_Destroying = false;
};

// Folds dropped files and folders into the lists of roots and cuts. Lives for
// one job; it has no stop flag, and its sub-engine is not reachable by the
// owner, so a job always runs to its end.
class TDragNDropSearchEngine : public TObject {
public:
    TDragNDropSearchEngine() = default;
    ~TDragNDropSearchEngine() override = default;

    // The current "Roots" and "Cuts" lists, changed in place, and the media
    // extensions; none of them owned.
    void SetRoots(TStrings* roots) { m_Roots = roots; }
    void SetCuts(TStrings* cuts) { m_Cuts = cuts; }
    void SetMasks(TStrings* masks) { m_Masks = masks; }

    // Non-recursive merge; either list may be nullptr.
    void Search(TStrings* files, TStrings* folders);
    // With recursive, a complete walk of each top folder merged in; without,
    // Search(nullptr, folders).
    void SearchFolders(TStrings* folders, bool recursive);

    // The folders of list not lying inside another folder of it, sorted
    // without case, duplicates dropped.
    static std::vector<std::string> GetTopFolders(const TStrings& list);
    // Reports every file of folder with an extension of Masks (no size or
    // folder tests); answers their number.
    int ScanFolderFiles(const std::string& folder);
    // Appends folder + name + "\" for each subfolder; answers their number.
    static int ListSubfolders(const std::string& folder, TStrings& list);
    // 0/1/2 as TSearchEngine::NearestMark over the two lists, compared without
    // case.
    static int NearestMark(const std::string& path, const TStrings& roots, const TStrings& cuts);

    // Sender: this engine.
    TSearchFileEvent OnFile;

private:
    bool IsMask(const std::string& fileName) const;
    void ForwardFile(TObject* sender, const std::string& folder, const TSearchRec& entry);

    TStrings* m_Cuts = nullptr;   // not owned
    TStrings* m_Roots = nullptr;  // not owned
    TStrings* m_Masks = nullptr;  // not owned
};
