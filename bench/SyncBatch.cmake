kiv_bench(bench_sync_batch SOURCES ${CMAKE_CURRENT_LIST_DIR}/SyncBatch.cpp DEPS kiv_browser)
