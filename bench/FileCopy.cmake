kiv_bench(bench_filecopy SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileCopy.cpp DEPS kiv_platform_system)
