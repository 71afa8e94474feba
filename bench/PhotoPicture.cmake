# Compiles the test pictures' generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_PICTURE_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_PICTURE_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_PICTURE_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_photopicture SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoPicture.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_photogui kiv_graphics kiv_platform_messaging kiv_platform_registry
               PkgConfig::KIV_BENCH_PICTURE_EXIV2 PkgConfig::KIV_BENCH_PICTURE_PNG
               PkgConfig::KIV_BENCH_PICTURE_TIFF JPEG::JPEG GIF::GIF)
target_include_directories(bench_photopicture PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
