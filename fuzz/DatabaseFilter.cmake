kiv_fuzz(fuzz_databasefilter SOURCES ${CMAKE_CURRENT_LIST_DIR}/DatabaseFilter.cpp DEPS kiv_platform_database)
