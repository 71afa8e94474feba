kiv_fuzz(fuzz_musicdatabasedump SOURCES ${CMAKE_CURRENT_LIST_DIR}/MusicDatabaseDump.cpp DEPS kiv_medialibrary)
