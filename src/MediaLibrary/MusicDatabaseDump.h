#pragma once
// The folder-view dump: one string-list file in the music database folder that
// holds the user's music folders with their files (each tagged local or on the
// music centre's share) and three sections of added, deleted and hidden files
// that other programs of the suite own. This program reads and writes only the
// "FolderView" section and carries the others through unchanged.
//
// File: a TMusicStringList stream (MusicStringList.h) whose entries are
// sections, each (name, nested list). Names, by number: 0 "AddFiles",
// 1 "DeleteFiles", 2 "HideFiles", 3 "FolderView"; any order in the file, a
// missing one appended when first asked for.
//
// "FolderView", second version (FolderViewDumpV2.plup), one entry per folder:
//   (folder's shown name, [(folder's path, file list), (folder's tag)])
//   file list: (file's shown name, [(file's path), (file's tag)])
// First version (FolderViewDump.plup), one entry per folder:
//   (folder's shown name, [(folder's path, file list)])
//   file list: (file's shown name, TMusicStringItem holding the file's path)
// Tags: "L" local, "G" on the share's drive ("LG" is known to the order only).
//
// Lock protocol: the dump file's companion lock (DumpFileName + ".lck") taken
// through the section list, with a nesting count, so one dump object may keep
// the lock over several operations: the first Lock takes it, the last Unlock
// releases it. A lock that cannot be had does not stop Load or Save.
//
// Thread: the unit's start runs on the program's main thread; a dump object
// belongs to one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "MediaLibrary/MusicStringList.h"

// The file every dump object loads, saves and locks (a suite path). Set by the
// unit's start; the conversion points it at the first version while reading.
std::string DumpFileName();
void SetDumpFileName(const std::string& fileName);

enum class TDumpSection : int { AddFiles = 0, DeleteFiles = 1, HideFiles = 2, FolderView = 3 };

// The section list, which also holds the dump file's lock.
class TMusicDatabaseDumpLock : public TMusicStringList {
public:
    // Nesting count of Lock calls.
    int32_t LockCount = 0;
};

class TMusicDatabaseDump : public TObject {
public:
    TMusicDatabaseDump();
    ~TMusicDatabaseDump() override;

    // LockCount + 1; takes the file's lock when the sections hold none (a lock
    // that is not obtained is ignored).
    virtual void Lock();
    // LockCount - 1 (never below 0); at 0 the lock is released.
    void Unlock();
    // Reads DumpFileName under the lock; a file that cannot be read gives
    // empty sections.
    void Load();
    // Writes DumpFileName under the lock; a failure leaves the file as it was.
    virtual void Save();
    // The list of the section (owned by Sections), appended empty when
    // missing. A section entry that holds no list gets an empty one.
    TMusicStringList& GetSection(TDumpSection section);

    TMusicDatabaseDumpLock& Sections() { return *m_Sections; }

private:
    std::unique_ptr<TMusicDatabaseDumpLock> m_Sections;
};

// The class the conversion uses; it adds nothing.
class TMusicDatabaseDumpEditor : public TMusicDatabaseDump {};

// "G" when path's first character is the share's drive letter (either case),
// else "L" (also without a share drive).
std::string LocationTag(const std::string& path);
// The folder order of names: names beginning with a letter first (the class of
// the first character is taken from the low 8 bits of its first UTF-16 unit,
// so U+0141 counts as a letter), then digits, then the other characters in a
// fixed order; one class by AnsiCompareText; an empty name after every other.
int CompareDumpNames(const std::string& a, const std::string& b);
// Folder entries of a second-version "FolderView" list: tag "L" before "LG"
// before any other, then CompareDumpNames of the shown names.
int CompareFolderEntries(TStringList& list, int index1, int index2);
// Appends the second-version form of the first-version section oldSection to
// newSection and sorts it with CompareFolderEntries. Entries that do not have
// the first-version form are left out.
void ConvertFolderView(TMusicStringList& oldSection, TMusicStringList& newSection);
// Once, at program start: turns FolderViewDump.plup of the music database
// folder into FolderViewDumpV2.plup when only the first exists. The first
// version is deleted only after the second was saved and reads back the same;
// otherwise it stays and the conversion runs again at the next start. A first
// version that cannot be read gives an empty "FolderView" and is kept.
void ConvertFolderViewDump();

// The unit's start, which programs call once: the conversion, then
// DumpFileName := the music database folder + "FolderViewDumpV2.plup".
void InitializeMusicDatabaseDump();
