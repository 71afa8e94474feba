# The extended browser form's hand-over of the favourite files to the media
# drive, against inserting the same paths into a hash set (compiled in: the
# release build has no test support).
kiv_bench(bench_browser_copy
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserCopy.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
  DEPS kiv_browser kiv_medialibrary)
if(TARGET bench_browser_copy)
  target_include_directories(bench_browser_copy PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support
    ${PROJECT_SOURCE_DIR}/tests/Browser/Form)
  add_dependencies(bench_browser_copy kiv_assets)
endif()
