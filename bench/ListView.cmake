kiv_bench(bench_list_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListView.cpp DEPS kiv_browser)
if(TARGET bench_list_view)
  add_dependencies(bench_list_view kiv_assets)
endif()
