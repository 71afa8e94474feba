find_package(SQLite3 REQUIRED)
kiv_bench(bench_favoritelists SOURCES ${CMAKE_CURRENT_LIST_DIR}/FavoriteLists.cpp DEPS kiv_medialibrary SQLite::SQLite3)
# The favourites kind of the media library's tests.
target_include_directories(bench_favoritelists PRIVATE ${PROJECT_SOURCE_DIR}/tests/MediaLibrary)
