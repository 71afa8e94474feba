find_package(SQLite3 REQUIRED)
kiv_bench(bench_sharedmediadatabase SOURCES ${CMAKE_CURRENT_LIST_DIR}/SharedMediaDatabase.cpp DEPS kiv_medialibrary SQLite::SQLite3)
# The photo kind of the media library's tests.
target_include_directories(bench_sharedmediadatabase PRIVATE ${PROJECT_SOURCE_DIR}/tests/MediaLibrary)
