kiv_bench(bench_bus_call SOURCES ${CMAKE_CURRENT_LIST_DIR}/BusCall.cpp DEPS kiv_sharedipc)
