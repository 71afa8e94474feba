kiv_fuzz(fuzz_namedobjectname SOURCES ${CMAKE_CURRENT_LIST_DIR}/NamedObjectName.cpp DEPS kiv_platform_system)
