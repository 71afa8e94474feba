kiv_fuzz(fuzz_busbody SOURCES ${CMAKE_CURRENT_LIST_DIR}/BusBody.cpp DEPS kiv_sharedipc)
