kiv_fuzz(fuzz_browsernodes SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserNodes.cpp DEPS kiv_browser)
