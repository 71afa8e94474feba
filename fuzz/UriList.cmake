kiv_fuzz(fuzz_urilist SOURCES ${CMAKE_CURRENT_LIST_DIR}/UriList.cpp DEPS kiv_platform_windowing kiv_platform_system)
