kiv_bench(bench_medialibrary SOURCES ${CMAKE_CURRENT_LIST_DIR}/MediaLibrary.cpp DEPS kiv_medialibrary)
