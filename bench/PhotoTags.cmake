# Compiles the test pictures' generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_phototags SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoTags.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_medialibrary kiv_platform_imaging PkgConfig::KIV_BENCH_EXIV2 PkgConfig::KIV_BENCH_PNG
               PkgConfig::KIV_BENCH_TIFF JPEG::JPEG GIF::GIF)
target_include_directories(bench_phototags PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
