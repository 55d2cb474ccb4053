# Extra libraries of engine services, one home each.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)  # HttpClient
target_link_libraries(engine PRIVATE PkgConfig::CURL)
