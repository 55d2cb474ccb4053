# Extra libraries and build settings of the game.
target_include_directories(game PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")  # "app/GameConfiguration.h", ...
find_package(OpenSSL REQUIRED)
target_link_libraries(game PUBLIC OpenSSL::Crypto)  # Base64 (and MD5)

# The settings of the build reach one file only (app/BuildSettings.cpp), never the log.
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/app/BuildSettings.cpp" PROPERTIES COMPILE_DEFINITIONS
  "INKSTRIDE_STORE_KEY=\"${INKSTRIDE_STORE_KEY}\";INKSTRIDE_STATE_SECRET=\"${INKSTRIDE_STATE_SECRET}\";INKSTRIDE_SERVER_URL=\"${INKSTRIDE_SERVER_URL}\"")
