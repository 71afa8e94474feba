# The browser lists kept current in place: the test program's form over the
# fake model (compiled in: the release build has no test support).
kiv_bench(bench_browser_lists
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserLists.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/TestBrowserForm.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
  DEPS kiv_browser kiv_medialibrary)
if(TARGET bench_browser_lists)
  target_include_directories(bench_browser_lists PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
  add_dependencies(bench_browser_lists kiv_assets)
endif()
