find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
kiv_bench(bench_playerclassex SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlayerClassEx.cpp
  DEPS kiv_medialibrary kiv_mediacommunication SQLite::SQLite3 ZLIB::ZLIB)
# The photo test kind of the media library's tests.
target_include_directories(bench_playerclassex PRIVATE ${PROJECT_SOURCE_DIR}/tests/MediaLibrary)
