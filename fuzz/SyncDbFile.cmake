kiv_fuzz(fuzz_syncdbfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/SyncDbFile.cpp DEPS kiv_tray)
