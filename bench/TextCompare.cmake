kiv_bench(bench_textcompare SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextCompare.cpp DEPS kiv_platform_classes)
