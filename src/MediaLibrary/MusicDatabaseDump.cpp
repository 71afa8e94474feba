#include "MediaLibrary/MusicDatabaseDump.h"

#include <cstring>
#include <mutex>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"

namespace {

const char* const SectionNames[] = {"AddFiles", "DeleteFiles", "HideFiles", "FolderView"};
const char* const FirstVersionName = "FolderViewDump.plup";
const char* const SecondVersionName = "FolderViewDumpV2.plup";

std::mutex g_DumpFileNameLock;
std::string g_DumpFileName;

// The class of a name's first character (see CompareDumpNames).
int NameClass(const std::string& name) {
    size_t pos = 0;
    char32_t cp = NextCodePoint(name, pos);
    // The first UTF-16 unit: the character itself, or its high surrogate.
    uint32_t unit =
        cp < 0x10000 ? static_cast<uint32_t>(cp) : 0xD800 + ((static_cast<uint32_t>(cp) - 0x10000) >> 10);
    int c = static_cast<int>(unit & 0xFF);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192)
        return 0;
    if (c >= '0' && c <= '9')
        return c - 47;
    if (c <= 47)
        return c + 11;
    if (c <= 64)
        return c + 1;
    if (c <= 96)
        return c - 25;
    return c - 51;
}

int TagRank(TStringList& list, int index) {
    auto* folder = dynamic_cast<TMusicStringList*>(list.GetObject(index));
    std::string tag = folder && folder->Count() >= 2 ? folder->Get(1) : std::string();
    return tag == "L" ? 0 : tag == "LG" ? 1 : 2;
}

TMusicStringList* NewList(TMusicStringList& owner, const std::string& name) {
    auto list = std::make_unique<TMusicStringList>();
    owner.AddObject(name, list.get());
    return list.release();
}

// The tag of path for the share's drive letter (0 when there is none). Only
// the first character is compared.
std::string TagFor(const std::string& path, char drive) {
    if (path.empty() || drive == '\0')
        return "L";
    std::string lower = AnsiLowerCase(path);
    char letter = static_cast<char>(drive >= 'A' && drive <= 'Z' ? drive - 'A' + 'a' : drive);
    return !lower.empty() && lower[0] == letter ? "G" : "L";
}

std::string StreamOf(TMusicStringList& list) {
    TMemoryStream stream;
    list.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
}

}  // namespace

std::string DumpFileName() {
    std::lock_guard<std::mutex> guard(g_DumpFileNameLock);
    return g_DumpFileName;
}

void SetDumpFileName(const std::string& fileName) {
    std::lock_guard<std::mutex> guard(g_DumpFileNameLock);
    g_DumpFileName = fileName;
}

// ---------------------------------------------------------------- TMusicDatabaseDump

TMusicDatabaseDump::TMusicDatabaseDump() : m_Sections(std::make_unique<TMusicDatabaseDumpLock>()) {}

TMusicDatabaseDump::~TMusicDatabaseDump() = default;

void TMusicDatabaseDump::Lock() {
    ++m_Sections->LockCount;
    if (!m_Sections->IsLocked())
        m_Sections->LockFile(DumpFileName());
}

void TMusicDatabaseDump::Unlock() {
    if (m_Sections->LockCount <= 0)
        return;
    if (--m_Sections->LockCount == 0 && m_Sections->IsLocked())
        m_Sections->UnLockFile();
}

void TMusicDatabaseDump::Load() {
    Lock();
    try {
        m_Sections->LoadFromFile(DumpFileName());
    } catch (const std::exception&) {
        // An unreadable file reads as empty sections.
    }
    Unlock();
}

void TMusicDatabaseDump::Save() {
    Lock();
    try {
        m_Sections->SaveToFile(DumpFileName());
    } catch (const std::exception&) {
        // The file is written through a temporary one: it stays as it was.
    }
    Unlock();
}

TMusicStringList& TMusicDatabaseDump::GetSection(TDumpSection section) {
    int number = static_cast<int>(section);
    if (number < 0 || number > 3)
        throw EListError("TMusicDatabaseDump.GetSection: Invalid section");
    const std::string name = SectionNames[number];
    int index = m_Sections->IndexOf(name);
    if (index < 0)
        return *NewList(*m_Sections, name);
    if (auto* list = dynamic_cast<TMusicStringList*>(m_Sections->GetObject(index)))
        return *list;
    // A file may name a section without a list; it cannot be used as one.
    auto list = std::make_unique<TMusicStringList>();
    TObject* old = m_Sections->GetObject(index);
    m_Sections->PutObject(index, list.get());
    delete old;
    return *list.release();
}

// ---------------------------------------------------------------- routines

std::string LocationTag(const std::string& path) {
    return TagFor(path, GetKivLinkMediaDrive());
}

int CompareDumpNames(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    int classA = NameClass(a);
    int classB = NameClass(b);
    if (classA == classB)
        return AnsiCompareText(a, b);
    if (classA == 0)
        return -1;
    if (classB == 0)
        return 1;
    return classA - classB;
}

int CompareFolderEntries(TStringList& list, int index1, int index2) {
    int rank = TagRank(list, index1) - TagRank(list, index2);
    if (rank != 0)
        return rank;
    return CompareDumpNames(list.Get(index1), list.Get(index2));
}

void ConvertFolderView(TMusicStringList& oldSection, TMusicStringList& newSection) {
    // The share's letter is a setting: read once, not once per file.
    const char drive = GetKivLinkMediaDrive();
    for (int i = 0; i < oldSection.Count(); ++i) {
        auto* folder = dynamic_cast<TMusicStringList*>(oldSection.GetObject(i));
        if (!folder || folder->Count() != 1)
            continue;
        auto* oldFiles = dynamic_cast<TMusicStringList*>(folder->GetObject(0));
        if (!oldFiles)
            continue;
        auto files = std::make_unique<TMusicStringList>();
        for (int j = 0; j < oldFiles->Count(); ++j) {
            auto* item = dynamic_cast<TMusicStringItem*>(oldFiles->GetObject(j));
            if (!item)
                continue;
            TMusicStringList* file = NewList(*files, oldFiles->Get(j));
            file->Add(item->Value);
            file->Add(TagFor(item->Value, drive));
        }
        const std::string path = folder->Get(0);
        auto entry = std::make_unique<TMusicStringList>();
        entry->AddObject(path, files.get());
        files.release();
        entry->Add(TagFor(path, drive));
        newSection.AddObject(oldSection.Get(i), entry.get());
        entry.release();
    }
    newSection.CustomSort(CompareFolderEntries);
}

void ConvertFolderViewDump() {
    const std::string folder = GetDatabaseDirectory("Q.TUNES");
    if (folder.empty())
        return;
    const std::string oldName = folder + FirstVersionName;
    const std::string newName = folder + SecondVersionName;
    if (!KivFileExists(oldName) || KivFileExists(newName))
        return;

    TMusicDatabaseDumpEditor dump;
    SetDumpFileName(oldName);
    dump.Load();
    // A failed load leaves no entries. The smallest stream (an empty list) is
    // a 4-byte count; a larger file that gave nothing was not read.
    const bool oldRead = dump.Sections().Count() > 0 || KivGetFileSize(oldName) <= 4;
    TMusicStringList oldSection;
    TMusicStringList newSection;
    try {
        oldSection.Assign(&dump.GetSection(TDumpSection::FolderView));
        ConvertFolderView(oldSection, newSection);
    } catch (const std::exception&) {
        // What was converted so far is kept.
    }
    dump.GetSection(TDumpSection::FolderView).Assign(&newSection);

    SetDumpFileName(newName);
    // One lock over the save and the reading back, so that what is compared
    // is what this save wrote.
    dump.Lock();
    dump.Save();
    bool saved = false;
    try {
        TMusicStringList written;
        written.LoadFromFile(newName);
        saved = StreamOf(written) == StreamOf(dump.Sections());
    } catch (const std::exception&) {
        saved = false;
    }
    dump.Unlock();
    // The first version goes only once the second holds its contents; else
    // it stays, and with no second version the next start converts again. A
    // first version that could not be read is kept: it may hold the only copy
    // of the folder view.
    if (saved && oldRead) {
        const std::string native = KivNativePath(oldName);
        if (!native.empty())
            Platform::DeleteNativeFile(native);
    }
}

void InitializeMusicDatabaseDump() {
    ConvertFolderViewDump();
    const std::string folder = GetDatabaseDirectory("Q.TUNES");
    SetDumpFileName(folder.empty() ? std::string() : folder + SecondVersionName);
}
