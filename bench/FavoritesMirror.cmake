kiv_bench(bench_favoritesmirror SOURCES ${CMAKE_CURRENT_LIST_DIR}/FavoritesMirror.cpp DEPS kiv_tray kiv_platform_system
  kiv_platform_registry kiv_mediacommunication)
