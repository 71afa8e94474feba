# The photo model's GetThumbnail of a thumbnail in memory against the database's
# file-path lookup it wraps. Compiles the test pictures' generator itself: the
# benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_MODEL_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KIV_BENCH_MODEL_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_MODEL_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_MODEL_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_photomodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoModel.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_photogui kiv_medialibrary kiv_mediacommunication kiv_platform_messaging kiv_platform_system
               PkgConfig::KIV_BENCH_MODEL_TURBOJPEG PkgConfig::KIV_BENCH_MODEL_EXIV2
               PkgConfig::KIV_BENCH_MODEL_PNG PkgConfig::KIV_BENCH_MODEL_TIFF JPEG::JPEG GIF::GIF)
target_include_directories(bench_photomodel PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
