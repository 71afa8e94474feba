# KivPlayer's start to ready against a bare bus peer's start, both real processes.
kiv_bench(bench_player_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlayerStart.cpp DEPS kiv_player)
if(TARGET bench_player_start)
  add_dependencies(bench_player_start KivPlayer KivTray kiv_assets)
  target_compile_definitions(bench_player_start PRIVATE KIV_PLAYER_PROGRAM="$<TARGET_FILE:KivPlayer>")
endif()
