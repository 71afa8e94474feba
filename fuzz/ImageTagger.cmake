kiv_fuzz(fuzz_imagetagger SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageTagger.cpp DEPS kiv_platform_imaging kiv_platform_system)
