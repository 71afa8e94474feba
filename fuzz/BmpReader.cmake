kiv_fuzz(fuzz_bmpreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/BmpReader.cpp DEPS kiv_platform_gdi)
