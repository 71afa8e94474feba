# The photo view playing a generated clip on a headless surface: a trackbar
# seek against a plain seek and decode, and a frame with the bars over it
# against the same frame without them. Compiles the clip generator itself.
pkg_check_modules(KIV_BENCH_VIEWVIDEO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
kiv_bench(bench_photoviewvideo SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoViewVideo.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ClipFixtures.cpp
          DEPS kiv_photogui kiv_graphics kiv_platform_video kiv_platform_messaging kiv_platform_windowing
               kiv_platform_registry kiv_mediacommunication PkgConfig::KIV_BENCH_VIEWVIDEO_FFMPEG)
target_include_directories(bench_photoviewvideo PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
# The view's asset module reads the generated collections beside the program.
add_dependencies(bench_photoviewvideo kiv_assets)
