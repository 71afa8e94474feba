kiv_bench(bench_mediasearch SOURCES ${CMAKE_CURRENT_LIST_DIR}/MediaSearch.cpp DEPS kiv_medialibrary)
