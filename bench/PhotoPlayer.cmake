# Compiles the test pictures' generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_PLAYER_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KIV_BENCH_PLAYER_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_PLAYER_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_PLAYER_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_photoplayer SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoPlayer.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_platform_imaging kiv_platform_messaging kiv_platform_system kiv_graphics
               PkgConfig::KIV_BENCH_PLAYER_TURBOJPEG PkgConfig::KIV_BENCH_PLAYER_EXIV2 PkgConfig::KIV_BENCH_PLAYER_PNG
               PkgConfig::KIV_BENCH_PLAYER_TIFF JPEG::JPEG GIF::GIF)
target_include_directories(bench_photoplayer PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
