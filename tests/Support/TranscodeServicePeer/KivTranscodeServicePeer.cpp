// The music centre's transcoding service as the transcode index tests need
// it: a separate process that opens the index with plain SQLite, as a program
// outside the suite would, and reads and deletes its rows. Steered by lines on
// standard input; every answer is one line or a block ending in "end".
//
//   KivTranscodeServicePeer <native folder of the index>
//   -> "ready"
//   take                 deletes every waiting row in one transaction
//                        -> "row <FilePath>" per row, then "end"
//   drain <count>        takes rows until count were taken or 60 s passed
//                        -> "row <FilePath>" per row, then "drained <n>"
//   files                -> "file <FilePath>|<AccessTime>|<SourceLongPath>|<SourceShortPath or NULL>"
//                           per row in FilePath order, then "end"
//   evict <FilePath>     deletes that image's row -> "evicted <n>"
//   quit

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

sqlite3* g_Db = nullptr;

void Fail(const std::string& what) {
    std::cout << "error " << what << ": " << sqlite3_errmsg(g_Db) << std::endl;
}

bool Exec(const char* sql) {
    if (sqlite3_exec(g_Db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    Fail(sql);
    return false;
}

std::string Text(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return "NULL";
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Takes every waiting row in one write transaction; false on an engine error.
bool Take(std::vector<std::string>& paths) {
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(g_Db, "SELECT rowid, FilePath FROM WaitingList ORDER BY AccessTime", -1, &select,
                       nullptr);
    std::vector<sqlite3_int64> rows;
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        rows.push_back(sqlite3_column_int64(select, 0));
        paths.push_back(Text(select, 1));
    }
    sqlite3_finalize(select);
    sqlite3_stmt* remove = nullptr;
    sqlite3_prepare_v2(g_Db, "DELETE FROM WaitingList WHERE rowid = ?", -1, &remove, nullptr);
    for (sqlite3_int64 row : rows) {
        sqlite3_bind_int64(remove, 1, row);
        sqlite3_step(remove);
        sqlite3_reset(remove);
    }
    sqlite3_finalize(remove);
    return Exec("COMMIT");
}

void Files() {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(g_Db,
                       "SELECT FilePath, AccessTime, SourceLongPath, SourceShortPath FROM TranscodeFiles "
                       "ORDER BY FilePath",
                       -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        char time[32];
        std::snprintf(time, sizeof time, "%.9f", sqlite3_column_double(stmt, 1));
        std::cout << "file " << Text(stmt, 0) << "|" << time << "|" << Text(stmt, 2) << "|" << Text(stmt, 3)
                  << "\n";
    }
    sqlite3_finalize(stmt);
    std::cout << "end" << std::endl;
}

void Evict(const std::string& path) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(g_Db, "DELETE FROM TranscodeFiles WHERE FilePath = ?", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return Fail("evict");
    std::cout << "evicted " << sqlite3_changes(g_Db) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: KivTranscodeServicePeer <folder>\n";
        return 2;
    }
    const std::string file = std::string(argv[1]) + "/Database.sqlite";
    if (sqlite3_open_v2(file.c_str(), &g_Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::cout << "error open: " << sqlite3_errmsg(g_Db) << std::endl;
        return 1;
    }
    sqlite3_busy_timeout(g_Db, 30000);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "take") {
            std::vector<std::string> paths;
            Take(paths);
            for (const std::string& path : paths) std::cout << "row " << path << "\n";
            std::cout << "end" << std::endl;
        } else if (line.rfind("drain ", 0) == 0) {
            const size_t count = std::stoul(line.substr(6));
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            size_t taken = 0;
            while (taken < count && std::chrono::steady_clock::now() < until) {
                std::vector<std::string> paths;
                if (!Take(paths))
                    break;
                for (const std::string& path : paths) std::cout << "row " << path << "\n";
                std::cout.flush();
                taken += paths.size();
                // The service polls its list; the index has no change signal of its own.
                if (paths.empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::cout << "drained " << taken << std::endl;
        } else if (line == "files") {
            Files();
        } else if (line.rfind("evict ", 0) == 0) {
            Evict(line.substr(6));
        } else if (line == "quit") {
            break;
        } else {
            std::cout << "unknown " << line << std::endl;
        }
    }
    sqlite3_close(g_Db);
    return 0;
}
