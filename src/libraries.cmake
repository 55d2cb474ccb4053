# Extra libraries and build settings of the game.
target_include_directories(game PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")  # "app/GameConfiguration.h", ...
find_package(OpenSSL REQUIRED)
target_link_libraries(game PUBLIC OpenSSL::Crypto)  # Base64 (and MD5)

# The settings of the build reach one file only (app/BuildSettings.cpp), never the log.
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/app/BuildSettings.cpp" PROPERTIES COMPILE_DEFINITIONS
  "INKSTRIDE_STORE_KEY=\"${INKSTRIDE_STORE_KEY}\";INKSTRIDE_STATE_SECRET=\"${INKSTRIDE_STATE_SECRET}\";INKSTRIDE_SERVER_URL=\"${INKSTRIDE_SERVER_URL}\"")

# Level content: Box2D for the bodies of walls and the finish, Clipper and CGAL for the track surface.
# Clipper and CGAL are used by src/level/Triangulation.cpp only; CGAL's interval arithmetic needs
# -frounding-math, so that file alone is compiled with it.
find_package(box2d REQUIRED)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE CACHE INTERNAL "CGAL: no notice about the build type")
find_package(CGAL REQUIRED)
target_link_libraries(game PUBLIC box2d::box2d PRIVATE PkgConfig::POLYCLIPPING)
get_target_property(INKSTRIDE_CGAL_LIBS CGAL::CGAL INTERFACE_LINK_LIBRARIES)
target_link_libraries(game PRIVATE ${INKSTRIDE_CGAL_LIBS})
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/level/Triangulation.cpp" PROPERTIES
  COMPILE_OPTIONS "-frounding-math" COMPILE_DEFINITIONS "CGAL_USE_GMPXX=1")
