# The photo model's complete search against the wrapper's search with the photo
# database's merge called directly. Compiles the test pictures' generator
# itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_SEARCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KIV_BENCH_SEARCH_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_SEARCH_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_SEARCH_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_photosearch SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhotoSearch.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_photogui kiv_medialibrary kiv_mediacommunication kiv_platform_messaging kiv_platform_system
               PkgConfig::KIV_BENCH_SEARCH_TURBOJPEG PkgConfig::KIV_BENCH_SEARCH_EXIV2
               PkgConfig::KIV_BENCH_SEARCH_PNG PkgConfig::KIV_BENCH_SEARCH_TIFF JPEG::JPEG GIF::GIF)
target_include_directories(bench_photosearch PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
