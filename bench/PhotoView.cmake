# Compiles the test pictures' generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_VIEW_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KIV_BENCH_VIEW_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_VIEW_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_VIEW_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
pkg_check_modules(KIV_BENCH_VIEW_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
kiv_bench(bench_photoview SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoView.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp ${PROJECT_SOURCE_DIR}/tests/Support/ClipFixtures.cpp
          DEPS kiv_photogui kiv_graphics kiv_platform_messaging kiv_platform_registry kiv_platform_windowing
               PkgConfig::KIV_BENCH_VIEW_FFMPEG
               PkgConfig::KIV_BENCH_VIEW_TURBOJPEG PkgConfig::KIV_BENCH_VIEW_EXIV2 PkgConfig::KIV_BENCH_VIEW_PNG
               PkgConfig::KIV_BENCH_VIEW_TIFF JPEG::JPEG GIF::GIF)
target_include_directories(bench_photoview PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
# The view's asset module reads the generated collections beside the program.
add_dependencies(bench_photoview kiv_assets)
