# Extra libraries of engine services, one independent block each.

# libcurl: HttpClient.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(engine PRIVATE PkgConfig::CURL)

# FreeType: glyph rasterisation of text labels (engine/text).
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(engine PRIVATE PkgConfig::FREETYPE2)
