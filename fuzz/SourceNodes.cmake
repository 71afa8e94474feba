kiv_fuzz(fuzz_sourcenodes SOURCES ${CMAKE_CURRENT_LIST_DIR}/SourceNodes.cpp DEPS kiv_player)
