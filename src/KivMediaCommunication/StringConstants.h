#pragma once
// The user-interface texts, fetched by number (unit Stringconstants).
//
// The table is made at build time from assets/texts/en.txt and travels beside
// the programs: one "id=text" a line, '#' lines and blank lines ignored; in a
// text "\n" stands for a line break and "\\" for a backslash. It is looked
// for in $KIV_ASSETS/texts/en.txt, then <program folder>/assets/texts/en.txt,
// and read once, on first use. Thread-safe.
//
// Code names its texts by TTextId (generated from the same source lines as the
// table, KivMediaCommunication/TextIds.h), never by number.

#include <string>

#include "KivMediaCommunication/TextIds.h"

namespace Stringconstants {

// The text of id; "" (and a debug line) for an id the table does not hold.
std::string GetString(int id);
inline std::string GetString(TTextId id) {
    return GetString(static_cast<int>(id));
}

// Forgets the loaded table so the next GetString reads it again (tests that
// point KIV_ASSETS elsewhere).
void ReloadStrings();

}  // namespace Stringconstants

using Stringconstants::GetString;
using Stringconstants::TTextId;
