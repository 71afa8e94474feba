kiv_fuzz(fuzz_mediachecksum SOURCES ${CMAKE_CURRENT_LIST_DIR}/MediaCheckSum.cpp DEPS kiv_medialibrary)
