find_package(SQLite3 REQUIRED)
kiv_bench(bench_database SOURCES ${CMAKE_CURRENT_LIST_DIR}/Database.cpp DEPS kiv_platform_database SQLite::SQLite3)
