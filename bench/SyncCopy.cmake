kiv_bench(bench_synccopy SOURCES ${CMAKE_CURRENT_LIST_DIR}/SyncCopy.cpp DEPS kiv_tray kiv_platform_system)
