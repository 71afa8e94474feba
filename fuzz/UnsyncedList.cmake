kiv_fuzz(fuzz_unsyncedlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/UnsyncedList.cpp DEPS kiv_tray)
