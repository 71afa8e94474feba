# Compiles the test pictures' generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_TRANSCODE_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_TRANSCODE_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_TRANSCODE_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(SQLite3 REQUIRED)
kiv_bench(bench_transcode SOURCES ${CMAKE_CURRENT_LIST_DIR}/Transcode.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_photogui kiv_platform_database kiv_platform_registry SQLite::SQLite3
               PkgConfig::KIV_BENCH_TRANSCODE_EXIV2 PkgConfig::KIV_BENCH_TRANSCODE_PNG
               PkgConfig::KIV_BENCH_TRANSCODE_TIFF JPEG::JPEG GIF::GIF)
target_include_directories(bench_transcode PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
