#pragma once
// The media database level that keeps the two shared reference-counted tables:
// the letters table (the first letters of file names, the groups of the letter
// view) and the hidden table (the groups of the hidden-items view, one per day
// on which files were hidden).
//
// Contracts kept here: a letter row's RefCount counts the file rows that refer
// to it and its HiddenCount the hidden ones among them; a hidden row's RefCount
// counts the file rows in that group; a row whose count would fall to 0 is
// deleted instead. A file row's HiddenId is -1 when visible, 0 when hidden
// without a group (the location filter), else the key of its hidden group. A
// group's HiddenName is the local date of hiding as "yyyy/mm/dd".
//
// Per-kind subclasses set the four cursors below in their CreateTables and
// extend the hide slots for their own tables. Main thread only; engine errors
// pass to the caller.

#include <cstdint>
#include <string>

#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/GroupRowCache.h"
#include "Platform/Text/DateTime.h"

// Which way a hide step or a counter goes.
enum class THideChange { Unhide, Hide };
// Whether a hide records the day of hiding (a hidden group) or not (HiddenId 0).
enum class THiddenDate { Without, With };
// Whether a release keeps the reference when the new name still fits it.
enum class TKeepSameName { No, Yes };
// Whether the file that releases its letter was hidden.
enum class TWasHidden { No, Yes };

class TDatabaseWithFavoritesLettersHidden : public TDatabaseWithFavorites {
public:
    // The group name of a hiding day.
    static std::string HiddenGroupName(TDateTime when);

    explicit TDatabaseWithFavoritesLettersHidden(TComponent* owner);

    // ---- overrides of the levels above ----

    void FreeTables() override;
    // Then the letters and hidden tables.
    void CreateTableFiles() override;
    // Favourite entries are skipped: hiding one would hide the file everywhere.
    void HideEntries(TDbIdList& list) override;
    void UnhideEntries(TDbIdList& list) override;
    bool IsEntryHidden(const TDbId& dbId) override;

    // ---- virtual operations, in slot order ----

    virtual int32_t AddLetterRef(const std::string& letter);
    // False (and no change) only when keep is Yes and the row's name equals
    // name ignoring case; a missing row answers True.
    virtual bool ReleaseLetterRef(int32_t letterId, const std::string& name, TKeepSameName keep,
                                  TWasHidden wasHidden);
    virtual int32_t AddHiddenNameRef(const std::string& name);
    virtual bool ReleaseHiddenNameRef(int32_t hiddenId, const std::string& name, TKeepSameName keep);
    // HiddenCount of row id of a category table +1 or -1; nothing when missing.
    virtual void ChangeHiddenCount(TMediaSubTable* table, int32_t id, THideChange change);
    // Changes the hidden state of table's current file row; table stays on it.
    virtual void HideFileRow(TFilesTableClass* table, THideChange change, THiddenDate date);
    virtual void UnhideFileRow(TFilesTableClass* table);
    virtual void UnhideLinkedCopy(int32_t fileId);
    virtual void HideLinkedCopy(int32_t fileId);

    // ---- operations ----

    // The common entry for hiding and unhiding table's current file row.
    void SetFileHidden(TFilesTableClass* table, THideChange change, THiddenDate date);
    // Removes the entries of files from list masterId and rewrites that list's
    // favourite files (docs/favourites.md), in one transaction.
    void RemoveFilesFromFavorite(const TDbIdList& files, int32_t masterId);

    TLettersTable* LettersTable() const { return m_LettersTable; }
    THiddenTable* HiddenTable() const { return m_HiddenTable; }

protected:
    // The local date-time of a hiding; tests replace it to cross a midnight.
    virtual TDateTime HideTime() { return Now(); }
    // The file row of fileId on the primary file cursor; False when missing.
    bool FindFileRow(int32_t fileId);

    // Set by the subclass in CreateTables.
    TLettersTable* m_LettersTable = nullptr;
    TLettersTable* m_LettersNameTable = nullptr;
    THiddenTable* m_HiddenTable = nullptr;
    THiddenTable* m_HiddenNameTable = nullptr;
    TGroupRowCache m_LetterRows;
};
