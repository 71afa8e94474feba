kiv_bench(bench_velmor_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/VelmorPanel.cpp DEPS kiv_player)
if(TARGET kiv_assets)
  add_dependencies(bench_velmor_panel kiv_assets)
endif()
