kiv_fuzz(fuzz_favoritesstream SOURCES ${CMAKE_CURRENT_LIST_DIR}/FavoritesStream.cpp DEPS kiv_medialibrary)
