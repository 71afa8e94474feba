kiv_bench(bench_filecache SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileCache.cpp DEPS kiv_photogui)
