kiv_bench(bench_databasebackup SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatabaseBackup.cpp DEPS kiv_medialibrary)
# The database kind of the media library's tests.
target_include_directories(bench_databasebackup PRIVATE ${PROJECT_SOURCE_DIR}/tests/MediaLibrary/Peer)
