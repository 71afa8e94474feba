# A remote key from a peer process to the browser form's key action, beside a
# plain bus notification between the same two processes (compiled in: the
# release build has no test support).
kiv_bench(bench_browser_keys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserKeys.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/TestBrowserForm.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
  DEPS kiv_browser kiv_medialibrary)
if(TARGET bench_browser_keys)
  target_include_directories(bench_browser_keys PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
  add_dependencies(bench_browser_keys kiv_assets)
endif()
