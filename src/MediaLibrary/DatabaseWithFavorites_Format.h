#pragma once
// The contents of the favourite files and of the music centre's favourites
// stream: the tags, one list or entry item read from a string list, and the
// reader of the stream. Files and streams are outside input: readers check
// every item and refuse what does not fit.
//
// Lists content: "FavoriteAlbums-1.2", then per list its Name with a nested
// list (id, location, 16-byte GUID). Entries content: "FavoriteTitles-1.2",
// then per entry its FilePath with a nested list (36-byte checksum, 16-byte
// GUID, item type); two items (no type) read as type 1.
//
// Stream: compressed string lists back to back (the lists content, then one
// entries content per list, in the same order).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/MusicStringList.h"

inline constexpr const char* FavoriteAlbums10 = "FavoriteAlbums-1.0";
inline constexpr const char* FavoriteAlbums11 = "FavoriteAlbums-1.1";
inline constexpr const char* FavoriteAlbums12 = "FavoriteAlbums-1.2";
inline constexpr const char* FavoriteTitles10 = "FavoriteTitles-1.0";
inline constexpr const char* FavoriteTitles11 = "FavoriteTitles-1.1";
inline constexpr const char* FavoriteTitles12 = "FavoriteTitles-1.2";

struct TFavoriteListRecord {
    std::string Name;
    std::string IdText;
    std::string LocationText;
    std::string Guid;  // 16 bytes
};

struct TFavoriteEntryRecord {
    std::string FilePath;
    std::string Checksum;
    std::string Guid;  // 16 bytes
    int32_t ItemType = 1;
};

// A decimal number that fills the whole text and fits 32 bits.
bool ParseFavoriteInt(const std::string& text, int32_t& value);
std::unique_ptr<TMusicStringList> NewNestedList(std::initializer_list<std::string> strings);
// Item index of a lists content; False when its object is not a list of three
// strings ending in a 16-byte GUID.
bool ReadListItem(const TMusicStringList& list, int index, TFavoriteListRecord& record);
// Item index of an entries content; False when its object is not a list of
// two or three strings whose second is a 16-byte GUID.
bool ReadEntryItem(const TMusicStringList& list, int index, TFavoriteEntryRecord& record);

// Reads a favourites stream from position 0 to its end. Raises EReadError
// when a list does not read, or when the first is no lists content or a later
// one neither an entries content nor empty; lists then stays empty.
void ReadDeviceFavoritesStream(TStream& stream, std::vector<std::unique_ptr<TMusicStringList>>& lists);
