kiv_fuzz(fuzz_systemnodes SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemNodes.cpp DEPS kiv_player)
