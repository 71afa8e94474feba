#include "MediaLibrary/SearchEngine.h"

#include <algorithm>
#include <memory>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Text/TextUtils.h"

namespace {

// Lower case as the suite compares paths; plain ASCII, by far the common case,
// skips the locale machinery.
std::string LowerText(const std::string& s) {
    for (unsigned char c : s) {
        if (c >= 0x80)
            return AnsiLowerCase(s);
    }
    std::string lower = s;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string WithBackslash(const std::string& path) {
    if (path.empty() || path.back() == '\\')
        return path;
    return path + '\\';
}

// The text from the last dot of the file name, dot included; '' without one.
std::string ExtensionOf(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    size_t slash = fileName.rfind('\\');
    if (slash != std::string::npos && slash > dot)
        return std::string();
    return fileName.substr(dot);
}

// The folder of a path, with trailing "\"; '' without one.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NativeChild(const std::string& native, const std::string& name) {
    if (!native.empty() && native.back() == '/')
        return native + name;
    return native + '/' + name;
}

// A name the suite's drive paths can hold: a backslash inside it would read as
// a folder separator and name another file.
bool IsNameable(const std::string& name) {
    return name.find('\\') == std::string::npos;
}

bool StartsWithText(const std::string& s, const std::string& lowerPrefix) {
    return s.size() >= lowerPrefix.size() && LowerText(s).compare(0, lowerPrefix.size(), lowerPrefix) == 0;
}

void AddWhenAbsent(TStrings& list, const std::string& s) {
    if (IndexOfText(s, list) < 0)
        list.Add(s);
}

}  // namespace

// --- TNode -----------------------------------------------------------------------------

TNode::TNode(TSearchEngine* engine) : m_Engine(engine) {
    m_Engine->m_Nodes.push_back(this);
}

TNode::~TNode() {
    if (m_Engine->m_Destroying)
        return;  // the engine frees every node at once
    SetRoot(false);
    SetCut(false);
    SetParent(nullptr);
    for (TNode* child : m_Children) child->m_Parent = nullptr;
    auto& nodes = m_Engine->m_Nodes;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
}

bool TNode::IsRoot() const {
    const auto& list = m_Engine->m_RootNodes;
    return std::find(list.begin(), list.end(), this) != list.end();
}

bool TNode::IsCut() const {
    const auto& list = m_Engine->m_CutNodes;
    return std::find(list.begin(), list.end(), this) != list.end();
}

void TNode::SetRoot(bool root) {
    auto& list = m_Engine->m_RootNodes;
    auto it = std::find(list.begin(), list.end(), this);
    if (root && it == list.end())
        list.push_back(this);
    else if (!root && it != list.end())
        list.erase(it);
}

void TNode::SetCut(bool cut) {
    auto& list = m_Engine->m_CutNodes;
    auto it = std::find(list.begin(), list.end(), this);
    if (cut && it == list.end())
        list.push_back(this);
    else if (!cut && it != list.end())
        list.erase(it);
}

void TNode::SetParent(TNode* parent) {
    if (m_Parent) {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_Parent = parent;
    if (parent)
        parent->m_Children.push_back(this);
}

void TNode::MarkCuts(TNode* node) {
    for (size_t i = node->m_Children.size(); i-- > 0;) {
        TNode* child = node->m_Children[i];
        if (child->m_MediaCount == 0 && child->m_FileCount >= MinCutFileCount)
            child->SetCut(true);
    }
}

void TNode::PromoteChild(TNode* child) {
    m_MediaCount -= child->m_MediaCount;
    m_FileCount -= child->m_FileCount;
    child->SetParent(nullptr);
    child->SetRoot(true);
    MarkCuts(child);
}

void TNode::Scan(const std::string& folder, const std::string& nativeFolder) {
    m_Path = folder;
    const bool searchable = m_Engine->IsFolderSearchable(folder);
    Platform::TFileEnum listing;
    if (!listing.Open(nativeFolder))
        return;  // a folder that cannot be listed is empty to the walk
    TSearchRec entry;
    try {
        while (listing.Next(entry)) {
            if (m_Engine->GetStopped())
                return;
            if (!IsNameable(entry.Name))
                continue;
            if (entry.IsDirectory()) {
                const std::string nativeChild = NativeChild(nativeFolder, entry.Name);
                if (entry.IsSymLink() || m_Engine->IsDriveRoot(nativeChild))
                    continue;
                if (m_Engine->OnFolder)
                    m_Engine->OnFolder(this, folder + entry.Name);
                TNode* child = new TNode(m_Engine);  // owned by the engine's Nodes
                child->SetParent(this);
                child->Scan(folder + entry.Name + '\\', nativeChild);
                m_FileCount += child->m_FileCount;
                m_MediaCount += child->m_MediaCount;
            } else {
                ++m_FileCount;
                if (searchable && m_Engine->IsMediaExtension(entry.Name) && listing.ReadDetails(entry) &&
                    m_Engine->IsMediaFile(entry)) {
                    ++m_MediaCount;
                    if (m_Engine->OnFile)
                        m_Engine->OnFile(this, folder, entry);
                }
            }
        }
    } catch (...) {
        // A failure while listing ends this folder; the walk goes on with the
        // parent, which keeps what was counted so far.
        return;
    }
    if (listing.GetError() != 0 || m_Engine->GetStopped())
        return;

    const int count = static_cast<int>(m_Children.size());
    int good = 0;
    for (TNode* child : m_Children) {
        if (child->m_MediaCount > 0 || child->m_FileCount == 0)
            ++good;
    }
    if (good == count && m_MediaCount >= 1) {
        // Every subfolder holds media or nothing: this folder is a root.
        SetParent(nullptr);
        SetRoot(true);
        for (TNode* child : m_Children) {
            m_MediaCount -= child->m_MediaCount;
            m_FileCount -= child->m_FileCount;
            child->SetRoot(false);
            MarkCuts(child);
        }
    } else if (count <= 2 * good) {
        // Mostly good: a single child holding all the media becomes the root.
        for (int i = count - 1; i >= 0; --i) {
            TNode* child = m_Children[i];
            if (child->m_MediaCount >= 1 && child->m_MediaCount == m_MediaCount)
                PromoteChild(child);
        }
    } else {
        // Mostly other files: every child with media becomes a root.
        for (int i = count - 1; i >= 0; --i) {
            TNode* child = m_Children[i];
            if (child->m_MediaCount > 0)
                PromoteChild(child);
        }
    }
}

// --- TSearchEngine ---------------------------------------------------------------------------

TSearchEngine::TSearchEngine() {
    m_ExcludedFolders.SetSorted(true);
    m_AllowedFolders.SetSorted(true);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        m_ExcludedFolders.Add(std::string(1, letter) + ":\\Recycled\\");
        m_ExcludedFolders.Add(std::string(1, letter) + ":\\Recycler\\");
    }
    for (const std::string& folder : {GetWindowsFolder(), GetCommonFilesFolder()}) {
        if (!folder.empty())
            m_ExcludedFolders.Add(WithBackslash(folder));
    }
    for (const std::string& folder : GetSystemFolders()) m_ExcludedFolders.Add(WithBackslash(folder));
    std::string programFolder;
    if (Platform::FromNativePath(GetApplicationPath(), programFolder) && !programFolder.empty())
        m_AllowedFolders.Add(WithBackslash(programFolder));
    std::string desktop = GetDesktopFolder();
    if (!desktop.empty())
        m_AllowedFolders.Add(WithBackslash(desktop));
}

TSearchEngine::~TSearchEngine() {
    FreeNodes();
}

void TSearchEngine::FreeNodes() {
    m_Destroying = true;
    for (TNode* node : m_Nodes) delete node;
    m_Destroying = false;
    m_Nodes.clear();
    m_RootNodes.clear();
    m_CutNodes.clear();
}

void TSearchEngine::SetRootPath(const std::string& path) {
    m_RootPath = path;
}

void TSearchEngine::RefreshFolderLists() {
    if (!m_FolderListsChanged)
        return;
    m_ExcludedLower.clear();
    m_AllowedLower.clear();
    for (int i = 0; i < m_ExcludedFolders.Count(); ++i) {
        if (!m_ExcludedFolders[i].empty())
            m_ExcludedLower.push_back(LowerText(m_ExcludedFolders[i]));
    }
    for (int i = 0; i < m_AllowedFolders.Count(); ++i) {
        if (!m_AllowedFolders[i].empty())
            m_AllowedLower.push_back(LowerText(m_AllowedFolders[i]));
    }
    m_FolderListsChanged = false;
}

void TSearchEngine::PrepareWalk() {
    RefreshFolderLists();
    m_DriveFolders.clear();
    for (const Platform::TDriveEntry& drive : Platform::DriveTable()) m_DriveFolders.insert(drive.Folder);
    m_ExtensionSet.clear();
    if (m_Extensions) {
        for (int i = 0; i < m_Extensions->Count(); ++i)
            m_ExtensionSet.insert(LowerText(m_Extensions->Get(i)));
    }
}

bool TSearchEngine::IsFolderSearchable(const std::string& path) {
    RefreshFolderLists();
    const std::string p = LowerText(WithBackslash(path));
    auto occurs = [&p](const std::vector<std::string>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&p](const std::string& entry) { return p.find(entry) != std::string::npos; });
    };
    return !occurs(m_ExcludedLower) || occurs(m_AllowedLower);
}

bool TSearchEngine::IsDriveRoot(const std::string& nativeFolder) const {
    return m_DriveFolders.count(nativeFolder) != 0;
}

bool TSearchEngine::IsMediaExtension(const std::string& name) const {
    std::string ext = ExtensionOf(name);
    return !ext.empty() && m_ExtensionSet.count(LowerText(ext)) != 0;
}

bool TSearchEngine::IsMediaFile(const TSearchRec& entry) const {
    if (entry.IsDirectory() || entry.Size < MinMediaFileSize || !IsMediaExtension(entry.Name))
        return false;
    if (LowerText(ExtensionOf(entry.Name)) == ".wav" && entry.Size < MinWaveFileSize)
        return false;
    return true;
}

int TSearchEngine::NearestMark(const std::string& path) const {
    std::string p = path;
    for (;;) {
        if (!p.empty() && p.back() == '\\')
            p.pop_back();
        size_t slash = p.rfind('\\');
        if (p.empty() || slash == std::string::npos)
            return 2;  // the drive root has been passed
        p.resize(slash + 1);
        for (const TNode* node : m_CutNodes) {
            if (node->m_Path == p)
                return 1;
        }
        for (const TNode* node : m_RootNodes) {
            if (node->m_Path == p)
                return 0;
        }
    }
}

void TSearchEngine::CompleteSearch() {
    FreeNodes();
    PrepareWalk();
    TNode* top = new TNode(this);  // owned by Nodes
    const std::string root = WithBackslash(m_RootPath);
    std::string native;
    if (Platform::ToNativePath(root, native))
        top->Scan(root, native);
    else
        top->m_Path = root;
    if (GetStopped())
        return;
    if (top->m_MediaCount > 0) {
        top->SetRoot(true);
        TNode::MarkCuts(top);
    }
    for (size_t i = m_RootNodes.size(); i-- > 0;) {
        if (i < m_RootNodes.size() && NearestMark(m_RootNodes[i]->m_Path) == 0)
            m_RootNodes[i]->SetRoot(false);
    }
    for (size_t i = m_CutNodes.size(); i-- > 0;) {
        if (i < m_CutNodes.size() && NearestMark(m_CutNodes[i]->m_Path) == 1)
            m_CutNodes[i]->SetCut(false);
    }
}

namespace {

std::unordered_set<std::string> LowerSet(const TStrings& list) {
    std::unordered_set<std::string> set;
    for (int i = 0; i < list.Count(); ++i) set.insert(LowerText(list.Get(i)));
    return set;
}

}  // namespace

void TSearchEngine::UpdateSearch(const TStrings& roots, const TStrings& cuts) {
    PrepareWalk();
    const auto cutSet = LowerSet(cuts);
    for (int i = 0; i < roots.Count() && !GetStopped(); ++i) {
        const std::string folder = WithBackslash(roots.Get(i));
        std::string native;
        if (!folder.empty() && Platform::ToNativePath(folder, native))
            WalkFolder(folder, native, cutSet);
    }
}

void TSearchEngine::SearchFolder(const std::string& folder, const TStrings& cuts) {
    PrepareWalk();
    const std::string path = WithBackslash(folder);
    std::string native;
    if (!path.empty() && Platform::ToNativePath(path, native))
        WalkFolder(path, native, LowerSet(cuts));
}

void TSearchEngine::WalkFolder(const std::string& folder, const std::string& native,
                               const std::unordered_set<std::string>& cuts) {
    const bool searchable = IsFolderSearchable(folder);
    Platform::TFileEnum listing;
    if (!listing.Open(native))
        return;
    TSearchRec entry;
    while (listing.Next(entry)) {
        if (GetStopped())
            return;
        if (!IsNameable(entry.Name))
            continue;
        if (entry.IsDirectory()) {
            const std::string nativeChild = NativeChild(native, entry.Name);
            if (entry.IsSymLink() || IsDriveRoot(nativeChild))
                continue;
            std::string sub = folder + entry.Name + '\\';
            if (cuts.count(LowerText(sub)) == 0)
                WalkFolder(sub, nativeChild, cuts);
        } else if (searchable && IsMediaExtension(entry.Name) && listing.ReadDetails(entry) &&
                   IsMediaFile(entry)) {
            if (OnFile)
                OnFile(this, folder, entry);
        }
    }
}

// --- TDragNDropSearchEngine -----------------------------------------------------------------

int TDragNDropSearchEngine::NearestMark(const std::string& path, const TStrings& roots,
                                        const TStrings& cuts) {
    return ClassifyPath(path, roots, cuts);
}

bool TDragNDropSearchEngine::IsMask(const std::string& fileName) const {
    std::string ext = ExtensionOf(fileName);
    return m_Masks && !ext.empty() && IndexOfText(ext, *m_Masks) >= 0;
}

std::vector<std::string> TDragNDropSearchEngine::GetTopFolders(const TStrings& list) {
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.SetDuplicates(TDuplicates::dupIgnore);
    for (int i = 0; i < list.Count(); ++i) {
        if (!list.Get(i).empty())
            sorted.Add(list.Get(i));
    }
    std::vector<std::string> tops;
    std::string kept;
    for (int i = 0; i < sorted.Count(); ++i) {
        const std::string entry = sorted[i];
        // Inside the last kept folder: whole path components, so that
        // "E:\Trip2" is not taken for a part of "E:\Trip".
        if (!tops.empty() && WithBackslash(entry).compare(0, kept.size(), kept) == 0)
            continue;
        tops.push_back(entry);
        kept = WithBackslash(entry);
    }
    return tops;
}

int TDragNDropSearchEngine::ScanFolderFiles(const std::string& folder) {
    const std::string path = WithBackslash(folder);
    std::string native;
    Platform::TFileEnum listing;
    if (path.empty() || !Platform::ToNativePath(path, native) || !listing.Open(native))
        return 0;
    int count = 0;
    TSearchRec entry;
    while (listing.Next(entry)) {
        if (entry.IsDirectory() || !IsNameable(entry.Name) || !IsMask(entry.Name) ||
            !listing.ReadDetails(entry))
            continue;
        ++count;
        if (OnFile)
            OnFile(this, path, entry);
    }
    return count;
}

int TDragNDropSearchEngine::ListSubfolders(const std::string& folder, TStrings& list) {
    const std::string path = WithBackslash(folder);
    std::string native;
    Platform::TFileEnum listing;
    if (path.empty() || !Platform::ToNativePath(path, native) || !listing.Open(native))
        return 0;
    int count = 0;
    TSearchRec entry;
    while (listing.Next(entry)) {
        if (!entry.IsDirectory() || entry.IsSymLink() || !IsNameable(entry.Name))
            continue;
        list.Add(path + entry.Name + '\\');
        ++count;
    }
    return count;
}

void TDragNDropSearchEngine::Search(TStrings* files, TStrings* folders) {
    if (!m_Roots || !m_Cuts || !m_Masks || (!files && !folders))
        return;
    TStrings& roots = *m_Roots;
    TStrings& cuts = *m_Cuts;
    TStringList newRoots;
    newRoots.SetSorted(true);
    TStringList pending;  // folders to be cut
    pending.SetSorted(true);

    if (files) {
        std::string lastFolder;
        for (int i = 0; i < files->Count(); ++i) {
            const std::string file = files->Get(i);
            if (!IsMask(file))
                continue;
            const std::string folder = FolderOf(file);
            std::string native;
            TSearchRec entry;
            if (folder.empty() || !Platform::ToNativePath(file, native) ||
                !Platform::FindFileEntry(native, entry) || entry.IsDirectory())
                continue;
            try {
                if (OnFile)
                    OnFile(this, folder, entry);
            } catch (...) {
                continue;  // a failing report skips this file only
            }
            if (folder != lastFolder) {
                lastFolder = folder;
                if (IndexOfText(folder, roots) < 0) {
                    ListSubfolders(folder, pending);
                    newRoots.Add(folder);
                }
            }
        }
    }

    if (folders) {
        for (int i = 0; i < folders->Count(); ++i) {
            const std::string folder = WithBackslash(folders->Get(i));
            if (folder.empty() || IndexOfText(folder, roots) >= 0)
                continue;
            // A folder that has gone since the drop would otherwise be cut
            // and make its parent, maybe a whole drive, a root.
            std::string native;
            TSearchRec entry;
            if (!Platform::ToNativePath(folder, native) || !Platform::FindFileEntry(native, entry) ||
                !entry.IsDirectory())
                continue;
            // The dropped folder becomes the root (its subfolders cuts) also
            // without media of its own: cutting it instead would make its
            // parent, maybe a whole drive, a root.
            ScanFolderFiles(folder);
            if (ListSubfolders(folder, pending) == 0)
                newRoots.Add(folder);
        }
    }

    if (newRoots.Count() > 0) {
        for (int i = 0; i < newRoots.Count(); ++i) roots.Add(newRoots[i]);
        for (int i = cuts.Count() - 1; i >= 0; --i) {
            if (IndexOfText(cuts[i], roots) >= 0)
                cuts.Delete(i);
        }
    }

    // The parents of the folders to be cut become roots.
    std::string lastParent;
    for (int i = pending.Count() - 1; i >= 0 && pending.Count() > 0;) {
        const std::string parent = FolderOf(pending[i].substr(0, pending[i].size() - 1));
        if (parent.empty() || parent == lastParent) {
            --i;
            continue;
        }
        lastParent = parent;
        bool removed = false;
        int cutIndex = IndexOfText(parent, cuts);
        if (cutIndex >= 0) {
            cuts.Delete(cutIndex);
        } else if (NearestMark(parent, roots, cuts) == 0) {
            for (int k = pending.Count() - 1; k >= 0; --k) {
                if (AnsiSameText(FolderOf(pending[k].substr(0, pending[k].size() - 1)), parent)) {
                    pending.Delete(k);
                    removed = true;
                }
            }
        }
        AddWhenAbsent(roots, parent);
        i = removed ? pending.Count() - 1 : i - 1;
    }

    for (int i = pending.Count() - 1; i >= 0; --i) {
        if (IndexOfText(pending[i], roots) >= 0)
            pending.Delete(i);
    }
    for (int i = 0; i < pending.Count(); ++i) AddWhenAbsent(cuts, pending[i]);

    for (int i = roots.Count() - 1; i >= 0; --i) {
        if (NearestMark(roots[i], roots, cuts) == 0)
            roots.Delete(i);
    }
}

void TDragNDropSearchEngine::ForwardFile(TObject* /*sender*/, const std::string& folder,
                                         const TSearchRec& entry) {
    if (OnFile)
        OnFile(this, folder, entry);
}

void TDragNDropSearchEngine::SearchFolders(TStrings* folders, bool recursive) {
    if (!recursive) {
        Search(nullptr, folders);
        return;
    }
    if (!folders || !m_Roots || !m_Cuts || !m_Masks)
        return;
    const std::vector<std::string> tops = GetTopFolders(*folders);
    if (tops.empty())
        return;
    TStrings& roots = *m_Roots;
    TStrings& cuts = *m_Cuts;
    TStringList newRoots;
    TStringList newCuts;
    bool anyRoots = false;
    bool anyMarks = false;
    for (const std::string& top : tops) {
        const std::string rootPath = WithBackslash(top);
        auto subEngine = std::make_unique<TSearchEngine>();
        subEngine->SetRootPath(rootPath);
        subEngine->SetExtensions(m_Masks);
        subEngine->OnFile = TSearchFileEvent::Bind(this, &TDragNDropSearchEngine::ForwardFile);
        subEngine->CompleteSearch();
        if (subEngine->GetStopped())
            return;
        // The entries inside the walked folder, by whole path components.
        const std::string prefix = LowerText(rootPath);
        const bool choseRoots = !subEngine->GetRootNodes().empty();
        const bool choseMarks = choseRoots || !subEngine->GetCutNodes().empty();
        if (choseRoots) {
            for (int i = roots.Count() - 1; i >= 0; --i) {
                if (StartsWithText(WithBackslash(roots[i]), prefix))
                    roots.Delete(i);
            }
        }
        if (choseMarks) {
            for (int i = cuts.Count() - 1; i >= 0; --i) {
                if (StartsWithText(WithBackslash(cuts[i]), prefix))
                    cuts.Delete(i);
            }
        }
        anyRoots = anyRoots || choseRoots;
        anyMarks = anyMarks || choseMarks;
        for (const TNode* node : subEngine->GetRootNodes()) newRoots.Add(node->GetPath());
        for (const TNode* node : subEngine->GetCutNodes()) newCuts.Add(node->GetPath());
    }
    for (int i = 0; i < newRoots.Count(); ++i) AddWhenAbsent(roots, newRoots[i]);
    for (int i = 0; i < newCuts.Count(); ++i) AddWhenAbsent(cuts, newCuts[i]);
    if (anyRoots) {
        for (int i = roots.Count() - 1; i >= 0; --i) {
            if (NearestMark(roots[i], roots, cuts) == 0)
                roots.Delete(i);
        }
    }
    if (anyMarks) {
        for (int i = cuts.Count() - 1; i >= 0; --i) {
            if (NearestMark(cuts[i], roots, cuts) == 1)
                cuts.Delete(i);
        }
    }
}
