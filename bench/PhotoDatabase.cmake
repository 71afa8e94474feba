find_package(SQLite3 REQUIRED)
kiv_bench(bench_photodatabase SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoDatabase.cpp DEPS kiv_medialibrary SQLite::SQLite3)
