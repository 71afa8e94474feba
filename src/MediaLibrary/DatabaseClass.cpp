#include "MediaLibrary/DatabaseClass.h"

#include <algorithm>
#include <utility>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Classes/Strings.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"

namespace {

// A version file is a short text; anything larger is no version of ours and
// is not read into memory.
constexpr uint64_t MaxVersionFileSize = 4096;

std::string WithBackslash(const std::string& folder) {
    if (folder.empty() || folder.back() == '\\')
        return folder;
    return folder + "\\";
}

}  // namespace

TDatabaseClass::TDatabaseClass(TComponent* owner) : TComponent(owner) {}

TDatabaseClass::~TDatabaseClass() {
    if (m_Engine.Connected()) {
        // Reached without BeforeDestruction: the overrides are gone, so the
        // remembered plain version takes the open mark away.
        m_Engine.Close();
        if (!m_MarkPath.empty())
            Platform::SafeWriteFile(m_MarkPath, m_MarkVersion.data(), m_MarkVersion.size());
    }
    OnProgress.Clear();
    OnTransactionFailed.Clear();
    OnOpened.Clear();
    OnClosed.Clear();
    m_Tables.clear();
}

void TDatabaseClass::AfterConstruction() {
    RecreateTables();
}

void TDatabaseClass::BeforeDestruction() {
    try {
        SetConnected(false);
    } catch (const std::exception&) {
        // Going away must not fail; the engine is closed by the destructor.
    }
    TComponent::BeforeDestruction();
}

std::string TDatabaseClass::VersionString() const {
    std::string s;
    GetVersionString(s);
    return s;
}

void TDatabaseClass::GetOpenVersionString(std::string& s) const {
    GetVersionString(s);
    s += "-Open";
}

// ---------------------------------------------------------------- slots

void TDatabaseClass::SetDirectory(const std::string& value) {
    if (value == m_Directory)
        return;
    SetConnected(false);
    m_Directory = WithBackslash(value);
    m_Engine.SetDirectory(KivNativePath(m_Directory));
}

void TDatabaseClass::SetConnected(bool value) {
    if (IsConnected() == value)
        return;
    if (value) {
        CheckDatabaseVersion();
        try {
            m_Engine.Open();
        } catch (const Platform::EKivDatabaseError& e) {
            DWriteLn(this, e.Message());
            // The mark says "connected". Left behind, it would make the next
            // start rebuild a database that a passing lock kept us out of.
            WriteVersion(VersionString());
            m_MarkPath.clear();
            throw EAbort();
        }
    } else {
        CloseDatabase();
        m_Engine.Close();
        m_MarkPath.clear();
    }
}

bool TDatabaseClass::IsConnected() const {
    return m_Engine.Connected();
}

void TDatabaseClass::ReadVersion(std::string& s) {
    ReadVersionFile(m_Directory, s);
}

void TDatabaseClass::ReadVersionFile(const std::string& folder, std::string& s) {
    s.clear();
    std::string name;
    GetVersionFileName(name);
    std::string native = KivNativePath(WithBackslash(folder) + name);
    std::vector<uint8_t> bytes;
    if (native.empty() || !Platform::ReadNativeFile(native, bytes, MaxVersionFileSize))
        return;
    s.assign(bytes.begin(), bytes.end());
}

bool TDatabaseClass::WriteVersion(const std::string& s) {
    return WriteVersionFile(s, m_Directory);
}

bool TDatabaseClass::WriteVersionFile(const std::string& s, const std::string& folder) {
    std::string target = WithBackslash(folder);
    if (!target.empty() && !KivForceDirectories(target))
        return false;
    std::string name;
    GetVersionFileName(name);
    std::string native = KivNativePath(target + name);
    return !native.empty() && Platform::SafeWriteFile(native, s.data(), s.size());
}

void TDatabaseClass::FreeTables() {
    m_Tables.clear();
}

void TDatabaseClass::RecreateTables() {
    FreeTables();
    CreateTables();
}

void TDatabaseClass::CheckDatabaseVersion() {
    std::string stored;
    ReadVersion(stored);
    const std::string version = VersionString();
    if (stored != version)
        throw EKivFatal(std::string("Failed to load database version"));
    std::string open;
    GetOpenVersionString(open);
    if (!WriteVersion(open))
        throw EKivFatal(std::string("Failed to save database version"));
    std::string name;
    GetVersionFileName(name);
    m_MarkPath = KivNativePath(m_Directory + name);
    m_MarkVersion = version;
    if (OnOpened)
        OnOpened(this);
}

void TDatabaseClass::CloseDatabase() {
    WriteVersion(VersionString());
    if (OnClosed)
        OnClosed(this);
}

bool TDatabaseClass::HasFavorites() {
    return false;
}

void TDatabaseClass::ApplyColorListEntries(const TDbIdList&, int32_t, TColorListChange) {}

void TDatabaseClass::ApplyFavoriteToFiles() {}

void TDatabaseClass::RemoveGroupEntriesForProduct() {}

bool TDatabaseClass::GetChildrenEx(const TDbId& dbId, TDbIdList& list, int32_t extra) {
    list.Clear();
    if (dbId.IsRoot())
        return GetViewList(list);
    if (dbId.IsView())
        return GetGroupListEx(dbId, list, extra);
    if (dbId.IsGroup() || dbId.IsFileOfKind())
        return GetGroupFileListEx(dbId, list, extra);
    if (dbId.IsFile())
        return GetFileEntry(dbId, list);
    return false;
}

bool TDatabaseClass::GetChildren(const TDbId& dbId, TDbIdList& list) {
    list.Clear();
    if (dbId.IsRoot())
        return GetViewList(list);
    if (dbId.IsView())
        return GetGroupList(dbId, list);
    if (dbId.IsGroup() || dbId.IsFileOfKind())
        return GetFileList(dbId, list);
    if (dbId.IsFile())
        return GetFileEntry(dbId, list);
    return false;
}

bool TDatabaseClass::HasChildren(const TDbId& dbId) {
    TDbIdList list;
    return GetChildren(dbId, list);
}

void TDatabaseClass::GetName(const TDbId& dbId, std::string& name) {
    if (dbId.IsView())
        GetViewName(dbId.ViewId, name);
    else if (dbId.IsGroup())
        GetGroupName(dbId, name);
    else if (dbId.IsFile())
        GetFileName(dbId, name);
    else
        name.clear();
}

bool TDatabaseClass::ResolveEntryInView(const TDbId&, TDbIdList&, int32_t) {
    return false;
}

int TDatabaseClass::GetGroupFileCount(const TDbId&) {
    return 0;
}

bool TDatabaseClass::DeleteFirstEntry(const TDbId&) {
    return false;
}

// ---------------------------------------------------------------- tables

bool TDatabaseClass::OpenTables() {
    try {
        for (auto& table : m_Tables) table->Open();
        return true;
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("OpenTables: ") + e.what());
    }
    CloseTables();
    return false;
}

void TDatabaseClass::CloseTables() {
    for (auto& table : m_Tables) {
        try {
            table->Close();
        } catch (const std::exception&) {
            // Closing is best effort: one table must not keep the others open.
        }
    }
}

bool TDatabaseClass::OpenExistingDatabase() {
    std::string stored;
    ReadVersion(stored);
    if (stored != VersionString())
        return false;
    try {
        SetConnected(true);
        if (OpenTables()) {
            CloseTables();
            return true;
        }
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("OpenExistingDatabase: ") + e.what());
    }
    try {
        SetConnected(false);
    } catch (const std::exception&) {
        // Already as closed as it can be.
    }
    return false;
}

// ---------------------------------------------------------------- helpers

void SortFileRecords(const TMusicFileRecords& source, TMusicFileRecords& dest) {
    TMusicFileRecords sorted = source;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TMusicFileRecord& a, const TMusicFileRecord& b) {
        if (a.Path.empty() || b.Path.empty())
            return a.Path.empty() && !b.Path.empty();
        return AnsiCompareText(a.Path, b.Path) < 0;
    });
    dest = std::move(sorted);
}

void SortStringList(TStringList& list) {
    list.CustomSort(
        [](TStringList& l, int index1, int index2) { return AnsiCompareText(l[index1], l[index2]); });
}

void ReverseBytes4(void* bytes) {
    auto* p = static_cast<uint8_t*>(bytes);
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

void ReverseBytes2(void* bytes) {
    auto* p = static_cast<uint8_t*>(bytes);
    std::swap(p[0], p[1]);
}
