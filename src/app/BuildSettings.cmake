# What the settings of the build must be (see BuildSettings.h): checked when the build is configured,
# and by the tests in tests/app/build_settings.cmake.

# Stops the configuration when the store key is not 40 letters and digits, or when an optimised build
# would reach its record server over plain http.
function(inkstride_check_build_settings build_type server_url store_key)
  string(LENGTH "${store_key}" length)
  if(NOT store_key MATCHES "^[A-Za-z0-9]+$" OR NOT length EQUAL 40)
    message(FATAL_ERROR "INKSTRIDE_STORE_KEY must be 40 letters and digits")
  endif()
  if(server_url MATCHES "^[Hh][Tt][Tt][Pp]://" AND NOT build_type STREQUAL "Debug")
    message(FATAL_ERROR "INKSTRIDE_SERVER_URL: an optimised build talks to its record server over https, "
                        "not ${server_url} (a Debug build may use http; --server overrides it at run time)")
  endif()
endfunction()
