find_package(SQLite3 REQUIRED)
kiv_bench(bench_namedobjects SOURCES ${CMAKE_CURRENT_LIST_DIR}/NamedObjects.cpp
          DEPS kiv_platform_system kiv_platform_registry SQLite::SQLite3)
