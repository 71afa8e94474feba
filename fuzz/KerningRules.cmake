kiv_fuzz(fuzz_kerningrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/KerningRules.cpp DEPS kiv_graphics)
