# A decoded 1080p frame into the photo browser's video node against a plain
# libswscale conversion of the same frame. Compiles the clip generator itself.
pkg_check_modules(KIV_BENCH_VIDEONODE_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
kiv_bench(bench_videonode SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoNode.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ClipFixtures.cpp
          DEPS kiv_photogui kiv_platform_video kiv_platform_messaging kiv_mediacommunication kiv_graphics
               PkgConfig::KIV_BENCH_VIDEONODE_FFMPEG)
target_include_directories(bench_videonode PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
