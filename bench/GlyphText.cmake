kiv_bench(bench_glyphtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlyphText.cpp DEPS kiv_graphics)
