# The photo list's rows with ready thumbnails and film strips. Compiles the
# test pictures' generator itself: the benchmark builds without the tests.
pkg_check_modules(KIV_BENCH_TLIST_EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(KIV_BENCH_TLIST_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KIV_BENCH_TLIST_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
kiv_bench(bench_thumbnail_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThumbnailList.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/ImageFixtures.cpp
          DEPS kiv_photogui kiv_browser kiv_graphics kiv_platform_system kiv_platform_messaging
               PkgConfig::KIV_BENCH_TLIST_EXIV2 PkgConfig::KIV_BENCH_TLIST_PNG PkgConfig::KIV_BENCH_TLIST_TIFF
               JPEG::JPEG GIF::GIF)
if(TARGET bench_thumbnail_list)
  target_include_directories(bench_thumbnail_list PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
  add_dependencies(bench_thumbnail_list kiv_assets)
endif()
