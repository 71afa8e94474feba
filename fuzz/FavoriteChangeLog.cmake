kiv_fuzz(fuzz_favoritechangelog SOURCES ${CMAKE_CURRENT_LIST_DIR}/FavoriteChangeLog.cpp DEPS kiv_medialibrary)
