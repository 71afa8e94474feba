kiv_fuzz(fuzz_musicstringlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/MusicStringList.cpp DEPS kiv_medialibrary)
