kiv_bench(bench_blit SOURCES ${CMAKE_CURRENT_LIST_DIR}/Blit.cpp DEPS kiv_graphics)
