kiv_bench(bench_crossfade SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrossFade.cpp DEPS kiv_photogui kiv_graphics kiv_platform_windowing)
