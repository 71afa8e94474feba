# The browser form's remote StepDown while an entry is carried, against the
# plain StepDown on the same list (compiled in: the release build has no
# test support).
kiv_bench(bench_browser_carry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserCarry.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/TestBrowserForm.cpp
          ${PROJECT_SOURCE_DIR}/tests/Support/FakePlayerModel.cpp
  DEPS kiv_browser kiv_medialibrary)
if(TARGET bench_browser_carry)
  target_include_directories(bench_browser_carry PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support)
  add_dependencies(bench_browser_carry kiv_assets)
endif()
