kiv_fuzz(fuzz_imagedecoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageDecoder.cpp DEPS kiv_platform_imaging kiv_platform_system)
