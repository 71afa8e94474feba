kiv_bench(bench_list_selection SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListSelection.cpp DEPS kiv_browser)
if(TARGET bench_list_selection)
  add_dependencies(bench_list_selection kiv_assets)
endif()
