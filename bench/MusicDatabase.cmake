find_package(SQLite3 REQUIRED)
kiv_bench(bench_musicdatabase SOURCES ${CMAKE_CURRENT_LIST_DIR}/MusicDatabase.cpp DEPS kiv_medialibrary SQLite::SQLite3)
