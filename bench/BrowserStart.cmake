# The browser main form's start: the test program's form over the fake model
# (compiled in: the release build has no test support).
kiv_bench(bench_browser_start
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserStart.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/TestBrowserForm.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
  DEPS kiv_browser kiv_medialibrary)
if(TARGET bench_browser_start)
  target_include_directories(bench_browser_start PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
  add_dependencies(bench_browser_start kiv_assets)
endif()
