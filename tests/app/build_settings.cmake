# One case of the build settings' check, run as a script:
#   cmake -DBUILD_TYPE=... -DSERVER_URL=... -DSTORE_KEY=... -P build_settings.cmake
# It ends with an error exactly when the check refuses the settings.
include("${CMAKE_CURRENT_LIST_DIR}/../../src/app/BuildSettings.cmake")
inkstride_check_build_settings("${BUILD_TYPE}" "${SERVER_URL}" "${STORE_KEY}")
