kiv_fuzz(fuzz_videoinput SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoInput.cpp DEPS kiv_platform_video)
