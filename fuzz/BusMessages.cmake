kiv_fuzz(fuzz_busmessages SOURCES ${CMAKE_CURRENT_LIST_DIR}/BusMessages.cpp DEPS kiv_sharedipc)
