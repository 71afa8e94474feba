kiv_fuzz(fuzz_bitmapstream SOURCES ${CMAKE_CURRENT_LIST_DIR}/BitmapStream.cpp DEPS kiv_graphics)
