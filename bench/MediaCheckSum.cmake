kiv_bench(bench_mediachecksum SOURCES ${CMAKE_CURRENT_LIST_DIR}/MediaCheckSum.cpp DEPS kiv_medialibrary)
