# One frame of the browser form's darkness fade over both panes at 1920 x 1080
# (the test program's form over the fake model, compiled in as for the start
# benchmark).
kiv_bench(bench_browser_modes
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserModes.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/TestBrowserForm.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
  DEPS kiv_browser kiv_medialibrary)
if(TARGET bench_browser_modes)
  target_include_directories(bench_browser_modes PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
  add_dependencies(bench_browser_modes kiv_assets)
endif()
