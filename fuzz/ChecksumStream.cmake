kiv_fuzz(fuzz_checksumstream SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChecksumStream.cpp DEPS kiv_medialibrary)
