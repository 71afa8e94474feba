kiv_bench(bench_source_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/SourceKeys.cpp DEPS kiv_player)
