kiv_fuzz(fuzz_stringlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/StringList.cpp DEPS kiv_platform_classes)
