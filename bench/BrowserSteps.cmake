# The browser form's steps over the fake model: the delete's skip over
# refused entries, and one StepUp in a large open group (compiled in: the
# release build has no test support).
kiv_bench(bench_browser_steps
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserSteps.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/TestBrowserForm.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
  DEPS kiv_browser kiv_medialibrary)
if(TARGET bench_browser_steps)
  target_include_directories(bench_browser_steps PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
  add_dependencies(bench_browser_steps kiv_assets)
endif()
