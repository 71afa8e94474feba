find_package(SQLite3 REQUIRED)
kiv_bench(bench_playerclass SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlayerClass.cpp DEPS kiv_medialibrary SQLite::SQLite3)
# The photo test kind of the media library's tests.
target_include_directories(bench_playerclass PRIVATE ${PROJECT_SOURCE_DIR}/tests/MediaLibrary)
