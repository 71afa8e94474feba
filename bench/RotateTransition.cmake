kiv_bench(bench_rotate_transition SOURCES ${CMAKE_CURRENT_LIST_DIR}/RotateTransition.cpp DEPS kiv_graphics)
