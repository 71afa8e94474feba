# The browser form's type-ahead: a typed name's jump over 10,000 groups
# against a plain loop of the name comparison (compiled in: the release
# build has no test support).
kiv_bench(bench_browser_jump
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserJump.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/TestBrowserForm.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
  DEPS kiv_browser kiv_medialibrary)
if(TARGET bench_browser_jump)
  target_include_directories(bench_browser_jump PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
  add_dependencies(bench_browser_jump kiv_assets)
endif()
