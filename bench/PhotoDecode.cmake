# Compiles the test pictures' generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_DECODE_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KIV_BENCH_DECODE_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_DECODE_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_DECODE_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_photodecode SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoDecode.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_platform_imaging kiv_platform_system PkgConfig::KIV_BENCH_DECODE_TURBOJPEG
               PkgConfig::KIV_BENCH_DECODE_EXIV2 PkgConfig::KIV_BENCH_DECODE_PNG PkgConfig::KIV_BENCH_DECODE_TIFF
               JPEG::JPEG GIF::GIF)
target_include_directories(bench_photodecode PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
