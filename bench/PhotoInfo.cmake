# Compiles the test pictures' generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_INFO_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_INFO_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_INFO_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_photoinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoInfo.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
          DEPS kiv_photoinfo kiv_medialibrary kiv_platform_imaging kiv_platform_windowing
               PkgConfig::KIV_BENCH_INFO_EXIV2 PkgConfig::KIV_BENCH_INFO_PNG PkgConfig::KIV_BENCH_INFO_TIFF
               JPEG::JPEG GIF::GIF)
target_include_directories(bench_photoinfo PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
# The panel's asset modules read the generated collections beside the program.
add_dependencies(bench_photoinfo kiv_assets)
