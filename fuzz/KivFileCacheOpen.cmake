kiv_fuzz(fuzz_kivfilecacheopen SOURCES ${CMAKE_CURRENT_LIST_DIR}/KivFileCacheOpen.cpp DEPS kiv_photogui)
