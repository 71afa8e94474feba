kiv_bench(bench_busheap SOURCES ${CMAKE_CURRENT_LIST_DIR}/BusHeap.cpp DEPS kiv_sharedipc)
