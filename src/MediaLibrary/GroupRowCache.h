#pragma once
// The group rows (folders, letters, months, makers, models) that a run of
// file changes has found by name, so that the next file of the same group
// counts itself with one statement instead of a search of the name index and
// a write of the row found.
//
// An entry is only a hint: the counting statement takes the row only while it
// still holds the remembered id and exactly the name stored there, so a row
// deleted, renamed or rolled back since makes it miss, and the caller goes
// back to the search, which remembers the row again. Names are unique in
// their group table as its name index compares them, so the row that holds
// the stored name is the row the search would find.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "MediaLibrary/MusicTables.h"

class TGroupRowCache {
public:
    // Adds one to the RefCount of the row remembered for name in table (whose
    // name column is nameField); answers its id, or -1 when none is
    // remembered or the row no longer fits, and then forgets it.
    int32_t AddRef(TMediaSubTable* table, Platform::TField* nameField, const std::string& name);
    // Remembers the row that the search found or inserted for name: its id
    // and the name as stored.
    void Remember(const std::string& name, int32_t id, std::string storedName);
    void Clear();

private:
    struct TRow {
        int32_t Id;
        std::string StoredName;
    };
    std::unordered_map<std::string, TRow> m_Rows;
};
