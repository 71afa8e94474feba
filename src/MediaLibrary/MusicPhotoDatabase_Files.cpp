// TMusicPhotoDatabase: files, folders, bulk changes and the merge of a search
// result.

#include <algorithm>
#include <cmath>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/MusicPhotoDatabase.h"
#include "Platform/Text/TextUtils.h"

namespace {

void PutInt64(std::string& block, size_t at, uint64_t value) {
    for (size_t i = 0; i < 8; ++i) block[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t GetInt64(const std::string& block, size_t at) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8 && at + i < block.size(); ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(block[at + i])) << (8 * i);
    return value;
}

std::string TrimTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool UnderAny(const std::string& folder, const std::vector<std::string>& roots) {
    for (const std::string& root : roots)
        if (IsPathUnder(folder, root))
            return true;
    return false;
}

}  // namespace

std::string MakeStampBlock(const TMusicFileItem& item) {
    std::string block(StampBlockSize, '\0');
    PutInt64(block, 0, static_cast<uint64_t>(item.LastWriteTime));
    PutInt64(block, 8, static_cast<uint64_t>(item.CreationTime));
    PutInt64(block, 16, item.Size);
    PutInt64(block, 24, static_cast<uint64_t>(item.LastAccessTime));
    return block;
}

void ReadStampBlock(const std::string& block, TMusicFileRecord& record) {
    record.LastWriteTime = static_cast<int64_t>(GetInt64(block, 0));
    record.CreationTime = static_cast<int64_t>(GetInt64(block, 8));
    record.Size = GetInt64(block, 16);
    record.LastAccessTime = static_cast<int64_t>(GetInt64(block, 24));
}

bool IsPathUnder(const std::string& path, const std::string& folder) {
    const std::string root = TrimTrailingBackslash(folder);
    if (root.empty() || path.size() < root.size())
        return false;
    if (AnsiCompareText(path.substr(0, root.size()), root) != 0)
        return false;
    return path.size() == root.size() || path[root.size()] == '\\';
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// ---------------------------------------------------------------- batches

void TMusicPhotoDatabase::BeginFileChanges() {
    if (m_ChangesDepth == 0) {
        ChangedGroups = std::make_unique<TDbIdList>();
        DriveKinds = std::make_unique<TDriveKindClass>();
        m_BatchProductType = ProductType();
    }
    ++m_ChangesDepth;
}

uint8_t TMusicPhotoDatabase::ProductTypeOfBatch() const {
    return InFileChanges() ? m_BatchProductType : ProductType();
}

void TMusicPhotoDatabase::EndFileChanges() {
    if (m_ChangesDepth == 0 || --m_ChangesDepth > 0)
        return;
    DriveKinds.reset();
    std::unique_ptr<TDbIdList> groups = std::move(ChangedGroups);
    if (groups && groups->Count() > 0)
        UpdateGroups(*groups);
}

// ---------------------------------------------------------------- folders

int32_t TMusicPhotoDatabase::AddFolder(const std::string& filePath) {
    const std::string path = FolderOfPath(filePath);
    Activate(m_FoldersPathTable, "PathIndex");
    const int32_t known = m_FolderRows.AddRef(m_FoldersPathTable, m_FoldersPathTable->FieldPath(), path);
    if (known != -1)
        return known;
    if (m_FoldersPathTable->FindKey({path})) {
        m_FoldersPathTable->Edit();
        m_FoldersPathTable->FieldRefCount()->SetAsInteger(m_FoldersPathTable->FieldRefCount()->AsInteger() +
                                                          1);
        m_FoldersPathTable->Post();
        const int32_t id = m_FoldersPathTable->FieldId()->AsInteger();
        m_FolderRows.Remember(path, id, m_FoldersPathTable->FieldPath()->AsString());
        return id;
    }
    std::string name = LastComponent(path);
    bool lengthened = false;
    Activate(m_RenameFoldersTable, "");
    Activate(m_FoldersNameTable, "FolderNameIndex");
    for (;;) {
        const std::string upper = AnsiUpperCase(name);
        std::string longer;
        if (m_RenameFoldersTable->FindKey({upper})) {
            m_RenameFoldersTable->Edit();
            m_RenameFoldersTable->FieldRefCount()->SetAsInteger(
                m_RenameFoldersTable->FieldRefCount()->AsInteger() + 1);
            m_RenameFoldersTable->Post();
            longer = JoinWithParentName(path, name);
        } else if (m_FoldersNameTable->FindKey({name})) {
            m_RenameFoldersTable->Insert();
            m_RenameFoldersTable->FieldName()->SetAsString(upper);
            m_RenameFoldersTable->FieldRefCount()->SetAsInteger(2);
            m_RenameFoldersTable->FieldHiddenCount()->SetAsInteger(0);
            m_RenameFoldersTable->Post();
            longer = JoinWithParentName(path, name);
            const std::string otherPath = m_FoldersNameTable->FieldPath()->AsString();
            const std::string otherName = m_FoldersNameTable->FieldName()->AsString();
            m_FoldersNameTable->Edit();
            m_FoldersNameTable->FieldName()->SetAsString(JoinWithParentName(otherPath, otherName));
            m_FoldersNameTable->FieldRenamed()->SetAsBoolean(true);
            m_FoldersNameTable->Post();
        } else {
            break;
        }
        // No parent left to take: the name stays as it is rather than loop,
        // and the step it could not take is not counted, or no release of
        // this folder could ever take it back.
        if (longer == name) {
            m_RenameFoldersTable->FindKey({upper});
            m_RenameFoldersTable->Edit();
            m_RenameFoldersTable->FieldRefCount()->SetAsInteger(
                m_RenameFoldersTable->FieldRefCount()->AsInteger() - 1);
            m_RenameFoldersTable->Post();
            break;
        }
        lengthened = true;
        name = longer;
    }
    Activate(m_FoldersTable, "");
    m_FoldersTable->Insert();
    m_FoldersTable->FieldRefCount()->SetAsInteger(1);
    m_FoldersTable->FieldPath()->SetAsString(path);
    m_FoldersTable->FieldName()->SetAsString(name);
    m_FoldersTable->FieldRenamed()->SetAsBoolean(lengthened);
    m_FoldersTable->FieldHiddenCount()->SetAsInteger(0);
    m_FoldersTable->FieldLocationType()->SetAsInteger(LocationTypePc);
    m_FoldersTable->Post();
    const int32_t id = m_FoldersTable->FieldId()->AsInteger();
    m_FolderRows.Remember(path, id, m_FoldersTable->FieldPath()->AsString());
    return id;
}

void TMusicPhotoDatabase::ReleaseFolder(int32_t folderId, TWasHidden wasHidden) {
    Activate(m_FoldersTable, "");
    if (!m_FoldersTable->FindKey({folderId}))
        return;
    const int32_t refCount = m_FoldersTable->FieldRefCount()->AsInteger();
    if (refCount >= 2) {
        m_FoldersTable->Edit();
        m_FoldersTable->FieldRefCount()->SetAsInteger(refCount - 1);
        if (wasHidden == TWasHidden::Yes)
            m_FoldersTable->FieldHiddenCount()->SetAsInteger(m_FoldersTable->FieldHiddenCount()->AsInteger() -
                                                             1);
        m_FoldersTable->Post();
        return;
    }
    if (m_FoldersTable->FieldRenamed()->AsBoolean()) {
        std::string rest = m_FoldersTable->FieldName()->AsString();
        Activate(m_RenameFoldersTable, "");
        for (;;) {
            const size_t slash = rest.find('\\');
            if (slash == std::string::npos)
                break;
            rest = rest.substr(slash + 1);
            if (rest.empty() || !m_RenameFoldersTable->FindKey({AnsiUpperCase(rest)}))
                break;
            const int32_t count = m_RenameFoldersTable->FieldRefCount()->AsInteger();
            if (count < 2) {
                m_RenameFoldersTable->Delete();
            } else {
                m_RenameFoldersTable->Edit();
                m_RenameFoldersTable->FieldRefCount()->SetAsInteger(count - 1);
                m_RenameFoldersTable->Post();
            }
        }
        m_FoldersTable->FindKey({folderId});
    }
    m_FoldersTable->Delete();
}

// ------------------------------------------------------------ bulk changes

bool TMusicPhotoDatabase::MergeSearchResult(const TMusicFileRecords& known,
                                            const std::vector<TMusicFileItem>& found) {
    const double total = static_cast<double>(found.size()) + 1;
    size_t k = 0, f = 0;
    int changes = 0;
    bool ok = true;
    auto progress = [&](const std::string& path) {
        if (OnProgress)
            OnProgress(this, FolderOfPath(path),
                       static_cast<int>(std::lround(static_cast<double>(f) * 100 / total)));
    };
    Engine().StartTransaction();
    try {
        for (;;) {
            if (changes >= MergeCommitInterval) {
                Engine().Commit();
                Engine().StartTransaction();
                changes = 0;
            }
            const bool haveKnown = k < known.size(), haveFound = f < found.size();
            if (!haveKnown && !haveFound)
                break;
            const int order = !haveKnown   ? 1
                              : !haveFound ? -1
                                           : AnsiCompareText(known[k].Path, found[f].Path);
            if (order == 0) {
                if (!SameFileStamp(known[k], found[f])) {
                    progress(found[f].Path);
                    UpdateFile(known[k], found[f]);
                    ++changes;
                }
                ++k;
                ++f;
            } else if (order < 0) {
                progress(known[k].Path);
                RemoveFile(known[k].FileId, TFavoriteEntries::Remove);
                ++k;
                ++changes;
            } else {
                progress(found[f].Path);
                AddFile(found[f]);
                ++f;
                ++changes;
            }
        }
        Engine().Commit();
    } catch (const std::exception&) {
        CancelCursorEdits();
        Engine().Rollback();
        ok = false;
        if (OnTransactionFailed)
            OnTransactionFailed(this);
    }
    CloseTables();
    return ok;
}

bool TMusicPhotoDatabase::ApplySearchResult(const TMusicFileRecords& known,
                                            const std::vector<TMusicFileItem>& found) {
    BeginFileChanges();
    bool ok = false;
    try {
        ok = MergeSearchResult(known, found);
    } catch (...) {
        EndFileChanges();
        throw;
    }
    EndFileChanges();
    return ok;
}

// ---------------------------------------------------------------- queries

int64_t TMusicPhotoDatabase::GetFileSize(const TDbId& dbId) {
    int32_t fileId = dbId.FileId;
    if (dbId.ViewId == FavoriteViewId) {
        Activate(m_DetailsTable, "");
        if (!m_DetailsTable->FindKey({dbId.FileId}))
            return 0;
        fileId = m_DetailsTable->FieldFileId()->AsInteger();
    }
    if (!FindFileRow(fileId) || m_FileTable->IsHidden())
        return 0;
    TMusicFileRecord record;
    ReadStampBlock(Files()->FieldAttributes()->AsBytes(), record);
    return static_cast<int64_t>(record.Size);
}

void TMusicPhotoDatabase::WalkFileRecords(const std::vector<std::string>& roots,
                                          const std::vector<std::string>& cuts, TMusicFileRecords& records,
                                          const std::vector<std::string>* paths) {
    records.clear();
    Activate(m_FileTable, "");
    auto* files = Files();
    // One statement reads the four fields the records need: a cursor walk
    // would copy every column of every row.
    const std::vector<std::string> fields = {
        files->FieldId()->FieldName(), files->FieldFilePath()->FieldName(),
        files->FieldLocation()->FieldName(), files->FieldAttributes()->FieldName()};
    m_FileTable->LockTable();
    try {
        m_FileTable->ForEachRow(fields, {}, [&](const std::vector<Platform::TDbValue>& row) {
            std::string path = Platform::DbValueToString(row[1]);
            if (paths) {
                if (!paths->empty() && std::none_of(paths->begin(), paths->end(), [&](const std::string& p) {
                        return AnsiCompareText(p, path) == 0;
                    }))
                    return;
            } else if (!ShowDeviceFiles && Platform::DbValueToInteger(row[2], fields[2]) == DeviceLocation) {
                return;
            }
            const std::string folder = FolderOfPath(path);
            if (!roots.empty() && !UnderAny(folder, roots))
                return;
            if (!cuts.empty() && UnderAny(folder, cuts))
                return;
            TMusicFileRecord record;
            record.FileId = static_cast<int32_t>(Platform::DbValueToInteger(row[0], fields[0]));
            record.Path = std::move(path);
            ReadStampBlock(Platform::DbValueToBytes(row[3]), record);
            records.push_back(std::move(record));
        });
    } catch (...) {
        m_FileTable->UnlockTable();
        throw;
    }
    m_FileTable->UnlockTable();
}

void TMusicPhotoDatabase::GetFileRecordsUnder(const std::vector<std::string>& roots,
                                              const std::vector<std::string>& cuts,
                                              TMusicFileRecords& records) {
    WalkFileRecords(roots, cuts, records, nullptr);
}

void TMusicPhotoDatabase::GetFileRecordsOf(const std::vector<std::string>& roots,
                                           const std::vector<std::string>& cuts, TMusicFileRecords& records,
                                           const std::vector<std::string>& paths) {
    WalkFileRecords(roots, cuts, records, &paths);
}

// ----------------------------------------------------------- single changes

bool TMusicPhotoDatabase::RemoveFileByPath(const std::string& path) {
    TDbId dbId;
    GetDbIdOfPath(path, 1, dbId);
    if (!dbId.IsFile())
        return false;
    RemoveFile(dbId.FileId, TFavoriteEntries::Remove);
    return true;
}

void TMusicPhotoDatabase::RemoveFilesUnder(const std::vector<std::string>& folders) {
    std::vector<int32_t> rows;
    Activate(m_FileTable, "");
    for (m_FileTable->First(); !m_FileTable->Eof(); m_FileTable->Next())
        if (UnderAny(FolderOfPath(Files()->FieldFilePath()->AsString()), folders))
            rows.push_back(Files()->FieldId()->AsInteger());
    for (int32_t id : rows) RemoveFile(id, TFavoriteEntries::Remove);
}

void TMusicPhotoDatabase::GetFileIds(const std::vector<TMusicFileItem>& items, THideChange hidden,
                                     std::vector<int32_t>& ids) {
    ids.clear();
    for (const TMusicFileItem& item : items) {
        Activate(m_FilePathTable, "PathIndex");
        const int32_t id =
            m_FilePathTable->FindKey({item.Path}) ? m_FilePathTable->FieldId()->AsInteger() : AddFile(item);
        ids.push_back(id);
        if (FindFileRow(id))
            SetFileHidden(m_FileTable, hidden, THiddenDate::With);
    }
}

void TMusicPhotoDatabase::AddFiles(const std::vector<TMusicFileItem>& items, THideChange hidden) {
    std::vector<int32_t> ids;
    WithChangedGroups([&] { GetFileIds(items, hidden, ids); });
}

void TMusicPhotoDatabase::AddFileItems(const std::vector<TMusicFileItem>& items) {
    RunBulk([&] {
        for (const TMusicFileItem& item : items) AddFile(item);
    });
}

void TMusicPhotoDatabase::DeleteFiles(const TDbIdList& list) {
    RunBulk([&] {
        for (int i = 0; i < list.Count(); ++i)
            if (list[i].IsFile())
                RemoveFile(list[i].FileId, TFavoriteEntries::Remove);
    });
}

void TMusicPhotoDatabase::ApplyFileChanges(const TStrings& copied, const TStrings& moved,
                                           const TStrings& deleted) {
    RunBulk([&] {
        for (int i = 0; i < copied.Count(); ++i) ImportFile(copied.Names(i), copied.ValueFromIndex(i));
        for (int i = 0; i < moved.Count(); ++i) RenameFile(moved.Names(i), moved.ValueFromIndex(i));
        for (int i = 0; i < deleted.Count(); ++i) RemoveFileByPath(deleted.Get(i));
    });
}

// ------------------------------------------------------------ path queries

void TMusicPhotoDatabase::GetDbIdOfPath(const std::string& path, int32_t viewId, TDbId& dbId) {
    if (viewId == FavoriteViewId) {
        GetDbIdOfPath(path, 1, dbId);
        if (dbId.IsFile()) {
            TDbId nearest;
            FindNearestFavorite(dbId, TDbId(FavoriteViewId, -1, -1), nearest);
            dbId = nearest;
        }
        return;
    }
    dbId.Clear();
    Activate(m_FilePathTable, "PathIndex");
    Platform::TField* column = GetCategoryField(viewId, m_FilePathTable);
    if (!column || !m_FilePathTable->FindKey({path}) || column->AsInteger() == -1)
        return;
    dbId.Make(viewId, column->AsInteger(), m_FilePathTable->FieldId()->AsInteger(), 0);
    dbId.SetName(m_FilePathTable->FieldFileName()->AsString());
}

void TMusicPhotoDatabase::GetFilePath(const TDbId& dbId, std::string& path) {
    path.clear();
    TDbIdList children;
    GetChildren(dbId, children);
    if (children.Count() == 1 && FindFileRow(children[0].FileId))
        path = Files()->FieldFilePath()->AsString();
}

bool TMusicPhotoDatabase::GetFileDetails(const TDbId& dbId, std::string& path, std::string& checksum,
                                         std::string& stamps) {
    TDbIdList children;
    GetChildren(dbId, children);
    if (children.Count() != 1 || !FindFileRow(children[0].FileId))
        return false;
    path = Files()->FieldFilePath()->AsString();
    checksum = Files()->FieldChecksum()->AsBytes();
    stamps = Files()->FieldAttributes()->AsBytes();
    return true;
}

void TMusicPhotoDatabase::GetFolderPath(const TDbId& dbId, std::string& path) {
    path.clear();
    if (!dbId.IsGroup() || dbId.ViewId != 1)
        return;
    Activate(m_FoldersTable, "");
    if (m_FoldersTable->FindKey({dbId.GroupId}))
        path = m_FoldersTable->FieldPath()->AsString();
}

int64_t TMusicPhotoDatabase::GetSize(const TDbId& dbId) {
    if (dbId.IsFile())
        return GetFileSize(dbId);
    if (dbId.IsGroup())
        return GetGroupSize(dbId);
    return 0;
}

int TMusicPhotoDatabase::GetGroupRefCount(const TDbId& dbId, TGroupCount count) {
    TMediaSubTable* table = dbId.ViewId == 1   ? static_cast<TMediaSubTable*>(m_FoldersTable)
                            : dbId.ViewId == 5 ? static_cast<TMediaSubTable*>(m_LettersTable)
                                               : nullptr;
    if (!table)
        return -1;
    Activate(table, "");
    if (!table->FindKey({dbId.GroupId}))
        return -1;
    const int refCount = table->FieldRefCount()->AsInteger();
    return count == TGroupCount::All ? refCount : refCount - table->FieldHiddenCount()->AsInteger();
}

bool TMusicPhotoDatabase::GetFolderFilePaths(const std::string& folderPath, std::vector<std::string>& paths) {
    paths.clear();
    Activate(m_FoldersPathTable, "PathIndex");
    if (!m_FoldersPathTable->FindKey({TrimTrailingBackslash(folderPath)}))
        return false;
    const int32_t folderId = m_FoldersPathTable->FieldId()->AsInteger();
    auto* cursor = Files();
    Activate(cursor, "FolderIndex");
    if (cursor->FindKey({folderId}))
        for (; !cursor->Eof() && cursor->FieldFolderId()->AsInteger() == folderId; cursor->Next())
            paths.push_back(cursor->FieldFilePath()->AsString());
    cursor->SetIndexName("");
    return true;
}

bool TMusicPhotoDatabase::GetFilePathsUnder(const std::string& prefix, std::vector<std::string>& paths,
                                            TTableLock lock) {
    if (lock == TTableLock::Unlocked)
        return GetFolderFilePaths(prefix, paths);
    paths.clear();
    Activate(m_FileTable, "");
    m_FileTable->LockTable();
    try {
        for (m_FileTable->First(); !m_FileTable->Eof(); m_FileTable->Next()) {
            const std::string path = Files()->FieldFilePath()->AsString();
            if (!m_FileTable->IsHidden() && IsPathUnder(path, prefix))
                paths.push_back(path);
        }
    } catch (...) {
        m_FileTable->UnlockTable();
        throw;
    }
    m_FileTable->UnlockTable();
    return true;
}

bool TMusicPhotoDatabase::IsFileInList(const TDbId& dbId, const TStrings& strings) {
    if (strings.Count() == 0 || !dbId.IsFile())
        return false;
    std::string path;
    GetFilePath(dbId, path);
    return strings.IndexOf(path) >= 0;
}
