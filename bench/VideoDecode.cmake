# Compiles the clip generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_VIDEO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
kiv_bench(bench_videodecode SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoDecode.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ClipFixtures.cpp
          DEPS kiv_platform_video kiv_platform_messaging PkgConfig::KIV_BENCH_VIDEO_FFMPEG)
target_include_directories(bench_videodecode PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
