kiv_bench(bench_kivlinknotify SOURCES ${CMAKE_CURRENT_LIST_DIR}/KivLinkNotify.cpp DEPS kiv_mediacommunication)
