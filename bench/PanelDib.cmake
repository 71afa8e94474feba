kiv_bench(bench_panel_dib SOURCES ${CMAKE_CURRENT_LIST_DIR}/PanelDib.cpp DEPS kiv_player)
