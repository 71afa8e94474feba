#pragma once
// Unit MusicListViewStates: the colour-slot tables of the list-view items.
//
// A state table has 32 rows (the item state 0-31) of 7 colour slots, row-major
// (entry = row * 7 + column). A slot value v is drawn in ListViewPalette[v]
// and named in icon names by the character ListViewLetters[v], so the icon of
// a favourite whose slots are 2, 2, 5 is "FAV-225". The PC and TV
// presentations have their own variants; the getters pick by IsTVMode.

#include <array>
#include <cstdint>
#include <string>

using TListViewStateTable = std::array<uint8_t, 32 * 7>;

extern const TListViewStateTable ListViewStatesPC;
extern const TListViewStateTable ListViewStatesTV;
extern const TListViewStateTable ListViewStatesExPC;
extern const TListViewStateTable ListViewStatesExTV;

// Colours ($BBGGRR) of the slot values 0-6.
inline constexpr std::array<uint32_t, 7> ListViewPalette = {0x000000, 0x464646, 0x969696, 0xA0A0A0,
                                                            0xF0F0F0, 0x616161, 0xFFFFFF};
// The character at position v stands for slot value v in icon names.
inline constexpr char ListViewLetters[] = "B12345W";

// The icon-name prefix of each list-item kind 0-5 (kinds 4 and 5 share one).
inline constexpr std::array<const char*, 6> TMusicListViewItemKinds = {"TRK-", "FAV-", "FOL-",
                                                                       "YEA-", "TRA-", "TRA-"};

// The TV variant when IsTVMode, else the PC variant.
void GetListViewStates(TListViewStateTable& table);
void GetListViewStatesEx(TListViewStateTable& table);

// The slot of a table entry; row 0-31, column 0-6.
inline uint8_t ListViewSlot(const TListViewStateTable& table, int row, int column) {
    return table[static_cast<size_t>(row * 7 + column)];
}
