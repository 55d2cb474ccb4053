# Extra libraries of engine services, one independent block each.

# FreeType: glyph rasterisation of text labels (engine/text).
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(engine PRIVATE PkgConfig::FREETYPE2)
