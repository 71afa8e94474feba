kiv_fuzz(fuzz_softwareversions SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoftwareVersions.cpp DEPS kiv_tray)
