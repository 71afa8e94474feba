// The music database against plain SQLite, in the same run:
//  - merging 20,000 new songs into an empty database (ApplySearchResult)
//    against plain statements that produce the same file, folder, album,
//    artist, genre, year and letter rows in one transaction (goal: at most 2x);
//  - listing a 10,000-song album (GetFileList) against a plain SELECT along
//    the album index that fills and sorts the same list (goal: at most 2x).
// Prints the ratios of real time per iteration.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/MusicDatabase.h"
#include "Platform/Database/TextCompare.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Text/TextUtils.h"
#include "RatioReporter.h"

namespace {

constexpr int MergedSongs = 20000;
constexpr int AlbumSongs = 10000;

std::filesystem::path g_Root;
std::vector<TMusicFileItem> g_Songs;
TMusicDatabase* g_Listing = nullptr;
int32_t g_AlbumId = -1;
sqlite3* g_ListingPlain = nullptr;

int CompareKivText(void*, int n1, const void* p1, int n2, const void* p2) {
    return Platform::DatabaseCompareText(
        std::string_view(static_cast<const char*>(p1), static_cast<size_t>(n1)),
        std::string_view(static_cast<const char*>(p2), static_cast<size_t>(n2)));
}

sqlite3* OpenPlain(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        std::abort();
    sqlite3_busy_timeout(db, 10000);
    sqlite3_create_collation(db, "KIVTEXT", SQLITE_UTF8, nullptr, CompareKivText);
    return db;
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
}

TMusicFileItem Song(int i, const std::string& album) {
    TMusicFileItem item;
    item.Path = "C:\\Music\\Artist" + std::to_string(i % 300) + "\\" + album + "\\Track " +
                std::to_string(i) + ".mp3";
    item.Texts[0] = "Song " + std::to_string(i);
    item.Texts[1] = "Artist " + std::to_string(i % 300);
    item.Texts[2] = album;
    item.Texts[4] = "Genre " + std::to_string(i % 20);
    item.Numbers = {1950 + i % 60, i % 25, 192, 240};
    item.Size = 4000000 + static_cast<uint64_t>(i);
    item.Checksum.fill(static_cast<uint8_t>(i));
    item.Checksum[0] = static_cast<uint8_t>(i >> 8);
    return item;
}

TMusicDatabase* MakeDatabase(const std::string& folder) {
    std::filesystem::create_directories(g_Root / "c" / folder);
    auto* db = TDatabaseClass::Create<TMusicDatabase>(nullptr);
    db->SetDirectory("C:\\" + folder + "\\");
    if (!db->RecreateDatabase()) {
        std::fprintf(stderr, "the database was not created\n");
        std::abort();
    }
    return db;
}

void Setup() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-music-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Root / "c");
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string()).c_str(), 1);
    Platform::ReloadDriveTable();
    SetProductType(0);
    for (int i = 0; i < MergedSongs; ++i) g_Songs.push_back(Song(i, "Album " + std::to_string(i % 2000)));
    std::sort(g_Songs.begin(), g_Songs.end(), [](const TMusicFileItem& a, const TMusicFileItem& b) {
        return AnsiCompareText(a.Path, b.Path) < 0;
    });

    g_Listing = MakeDatabase("listing");
    std::vector<TMusicFileItem> album;
    for (int i = 0; i < AlbumSongs; ++i) album.push_back(Song(i, "Big"));
    g_Listing->AddFileItems(album);
    TDbIdList albums;
    g_Listing->GetGroupList(TDbId(TMusicDatabase::AlbumView, -1, -1), albums);
    g_AlbumId = albums.Count() == 1 ? albums[0].GroupId : -1;
    g_Listing->CloseTables();
    g_ListingPlain = OpenPlain(g_Root / "c" / "listing" / "Database.sqlite");
}

void BM_MergeSongs(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TMusicDatabase* db = MakeDatabase("merge" + std::to_string(run++));
        state.ResumeTiming();
        db->ApplySearchResult({}, g_Songs);
        state.PauseTiming();
        TObject::Free(db);
        state.ResumeTiming();
    }
}

// Finds a category row by name (or number) and counts it, or inserts it.
class TPlainCategory {
public:
    TPlainCategory(sqlite3* db, const std::string& table, const std::string& prefix,
                   const std::string& column, bool text) {
        // The name indexes compare without case: the look-up must use their collation.
        sqlite3_prepare_v2(db,
                           ("SELECT " + prefix + "Id FROM " + table + " WHERE " + column + " = ?" +
                            (text ? " COLLATE KIVTEXT" : ""))
                               .c_str(),
                           -1, &m_Find, nullptr);
        sqlite3_prepare_v2(db,
                           ("UPDATE " + table + " SET " + prefix + "RefCount = " + prefix +
                            "RefCount + 1 WHERE " + prefix + "Id = ?")
                               .c_str(),
                           -1, &m_Count, nullptr);
        std::string insert = "INSERT INTO " + table + "(" + column + ", " + prefix + "RefCount, " + prefix +
                             "HiddenCount" + (prefix == "Letter" ? "" : ", LocationType") +
                             ") VALUES(?, 1, 0" + (prefix == "Letter" ? "" : ", 1") + ")";
        sqlite3_prepare_v2(db, insert.c_str(), -1, &m_Insert, nullptr);
        m_Db = db;
    }
    ~TPlainCategory() {
        sqlite3_finalize(m_Find);
        sqlite3_finalize(m_Count);
        sqlite3_finalize(m_Insert);
    }
    int64_t Add(const std::string& name) {
        sqlite3_bind_text(m_Find, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        return Finish([&] {
            sqlite3_bind_text(m_Insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        });
    }
    int64_t Add(int64_t number) {
        sqlite3_bind_int64(m_Find, 1, number);
        return Finish([&] { sqlite3_bind_int64(m_Insert, 1, number); });
    }

private:
    template <class TBind>
    int64_t Finish(TBind bindInsert) {
        int64_t key = -1;
        if (sqlite3_step(m_Find) == SQLITE_ROW)
            key = sqlite3_column_int64(m_Find, 0);
        sqlite3_reset(m_Find);
        if (key != -1) {
            sqlite3_bind_int64(m_Count, 1, key);
            sqlite3_step(m_Count);
            sqlite3_reset(m_Count);
            return key;
        }
        bindInsert();
        sqlite3_step(m_Insert);
        sqlite3_reset(m_Insert);
        return sqlite3_last_insert_rowid(m_Db);
    }

    sqlite3* m_Db = nullptr;
    sqlite3_stmt* m_Find = nullptr;
    sqlite3_stmt* m_Count = nullptr;
    sqlite3_stmt* m_Insert = nullptr;
};

void BM_PlainMerge(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TMusicDatabase* empty = MakeDatabase("plain" + std::to_string(run));
        empty->SetConnected(false);
        TObject::Free(empty);
        sqlite3* db = OpenPlain(g_Root / "c" / ("plain" + std::to_string(run++)) / "Database.sqlite");
        state.ResumeTiming();
        {
            Exec(db, "BEGIN IMMEDIATE");
            TPlainCategory folders(db, "MusicFolders", "Folder", "FolderPath", true);
            TPlainCategory albums(db, "MusicAlbums", "Album", "AlbumName", true);
            TPlainCategory artists(db, "MusicArtists", "Artist", "ArtistName", true);
            TPlainCategory genres(db, "MusicGenre", "Genre", "GenreName", true);
            TPlainCategory years(db, "MusicYears", "Year", "YearNumber", false);
            TPlainCategory letters(db, "MusicLetters", "Letter", "LetterName", true);
            sqlite3_stmt* known = nullptr;
            sqlite3_prepare_v2(db, "SELECT MusicFilesId FROM Musicfiles WHERE FilePath = ? COLLATE KIVTEXT",
                               -1, &known, nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(
                db,
                "INSERT INTO Musicfiles(TagTitle, FileName, FilePath, Track, Bitrate, Length, Attributes,"
                " Checksum, ColorFavCode, ColorFavDependency, FolderId, AlbumId, ArtistId, GenreId,"
                " YearId, LetterId, HiddenId, Location, LGReferenceID)"
                " VALUES(1, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, -1, 1, -1)",
                -1, &insert, nullptr);
            for (const TMusicFileItem& song : g_Songs) {
                sqlite3_bind_text(known, 1, song.Path.data(), static_cast<int>(song.Path.size()),
                                  SQLITE_TRANSIENT);
                const bool exists = sqlite3_step(known) == SQLITE_ROW;
                sqlite3_reset(known);
                if (exists)
                    continue;
                std::string name, letter;
                MakeNameAndLetter(song.Path, song.Texts[0], name, letter);
                const int64_t folder = folders.Add(FolderOfPath(song.Path));
                const int64_t album = albums.Add(song.Texts[2]);
                const int64_t artist = artists.Add(song.Texts[1]);
                const int64_t genre = genres.Add(song.Texts[4]);
                const int64_t year = years.Add(song.Numbers[0]);
                const int64_t letterKey = letters.Add(letter);
                const std::string stamp = MakeStampBlock(song);
                sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, song.Path.data(), static_cast<int>(song.Path.size()),
                                  SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 3, song.Numbers[1]);
                sqlite3_bind_int(insert, 4, song.Numbers[2]);
                sqlite3_bind_int(insert, 5, song.Numbers[3]);
                sqlite3_bind_blob(insert, 6, stamp.data(), static_cast<int>(stamp.size()), SQLITE_TRANSIENT);
                sqlite3_bind_blob(insert, 7, song.Checksum.data(), static_cast<int>(song.Checksum.size()),
                                  SQLITE_TRANSIENT);
                const int64_t keys[] = {folder, album, artist, genre, year, letterKey};
                for (int k = 0; k < 6; ++k) sqlite3_bind_int64(insert, 8 + k, keys[k]);
                if (sqlite3_step(insert) != SQLITE_DONE) {
                    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                    std::abort();
                }
                sqlite3_reset(insert);
            }
            sqlite3_finalize(known);
            sqlite3_finalize(insert);
        }
        Exec(db, "COMMIT");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

void BM_ListAlbum(benchmark::State& state) {
    size_t count = 0;
    for (auto _ : state) {
        TDbIdList list;
        g_Listing->GetFileList(TDbId(TMusicDatabase::AlbumView, g_AlbumId, -1), list);
        count = static_cast<size_t>(list.Count());
        benchmark::DoNotOptimize(list.Items().data());
    }
    state.counters["files"] = static_cast<double>(count);
}

void BM_PlainListAlbum(benchmark::State& state) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(g_ListingPlain,
                       "SELECT MusicFilesId, FileName, Track, HiddenId, Location, LGReferenceID, ColorFavCode"
                       " FROM Musicfiles WHERE AlbumId = ? ORDER BY AlbumId, MusicFilesId",
                       -1, &select, nullptr);
    size_t count = 0;
    for (auto _ : state) {
        TDbIdList list;
        sqlite3_bind_int(select, 1, g_AlbumId);
        while (sqlite3_step(select) == SQLITE_ROW) {
            if (sqlite3_column_int(select, 3) != -1)
                continue;
            const int location = sqlite3_column_int(select, 4);
            const int link = sqlite3_column_int(select, 5);
            if (location == DeviceLocation && link != -1)
                continue;
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            const int track = sqlite3_column_int(select, 2);
            char padded[16];
            std::snprintf(padded, sizeof padded, "%04d", track);
            const int32_t flags = (link != -1                   ? 0x30
                                   : location == DeviceLocation ? 0x20
                                                                : 0x10) |
                                  sqlite3_column_int(select, 6);
            list.AddItem(TMusicDatabase::AlbumView, g_AlbumId, sqlite3_column_int(select, 0), name,
                         track != 0 && track != -1 ? padded + name : name, 0, flags, 0);
        }
        sqlite3_reset(select);
        list.SortBySortKeyNameAndFileId();
        count = static_cast<size_t>(list.Count());
        benchmark::DoNotOptimize(list.Items().data());
    }
    sqlite3_finalize(select);
    state.counters["files"] = static_cast<double>(count);
}

BENCHMARK(BM_MergeSongs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainMerge)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ListAlbum)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainListAlbum)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_MergeSongs/iterations:3/real_time", "BM_PlainMerge/iterations:3/real_time", 2);
    reporter.PrintRatio("BM_ListAlbum/min_time:1.000/real_time", "BM_PlainListAlbum/min_time:1.000/real_time",
                        2);
    TObject::Free(g_Listing);
    sqlite3_close(g_ListingPlain);
    std::filesystem::remove_all(g_Root);
    benchmark::Shutdown();
    return 0;
}
