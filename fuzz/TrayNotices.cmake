kiv_fuzz(fuzz_traynotices SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrayNotices.cpp DEPS kiv_tray)
