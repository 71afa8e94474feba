# The thumbnail of a 12 MP JPEG against TurboJPEG at the same DCT scale, and a
# cached thumbnail against a pread of its slot. Compiles the test pictures'
# generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_THUMBS_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KIV_BENCH_THUMBS_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_THUMBS_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_THUMBS_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_thumbnails SOURCES ${CMAKE_CURRENT_LIST_DIR}/Thumbnails.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_photogui kiv_platform_imaging kiv_platform_system kiv_platform_messaging kiv_platform_gdi
               PkgConfig::KIV_BENCH_THUMBS_TURBOJPEG PkgConfig::KIV_BENCH_THUMBS_EXIV2
               PkgConfig::KIV_BENCH_THUMBS_PNG PkgConfig::KIV_BENCH_THUMBS_TIFF JPEG::JPEG GIF::GIF)
target_include_directories(bench_thumbnails PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
