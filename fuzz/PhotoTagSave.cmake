kiv_fuzz(fuzz_phototagsave SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoTagSave.cpp DEPS kiv_platform_imaging kiv_platform_system)
