kiv_bench(bench_list_view_ghost SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListViewGhost.cpp DEPS kiv_browser)
if(TARGET bench_list_view_ghost)
  add_dependencies(bench_list_view_ghost kiv_assets)
endif()
