# Fuzz targets: every tests/fuzz/*_fuzz.cpp defines LLVMFuzzerTestOneInput for one reader of outside
# input and links only the libraries of that reader (the table below). In the normal test build each
# is linked with FuzzDriver.cpp and run by CTest over its corpus (tests/fuzz/corpus/<name>/) plus
# deterministic mutations. With clang and -DINKSTRIDE_FUZZ=ON they are linked with libFuzzer for real
# fuzzing (see tests/fuzz/README.md).

set(FUZZ_LIBRARIES_compressed_image_fuzz engine_render)
set(FUZZ_LIBRARIES_configuration_fuzz app_core)
set(FUZZ_LIBRARIES_friend_records_answer_fuzz online_answers)
# The ghost target also replays what it accepts with a ghost node (headless GL).
set(FUZZ_LIBRARIES_ghost_document_fuzz ghost engine_platform)
set(FUZZ_LIBRARIES_language_fuzz app_core)
set(FUZZ_LIBRARIES_level_parser_fuzz level engine_platform)
set(FUZZ_LIBRARIES_particle_fuzz engine_particles)
set(FUZZ_LIBRARIES_pending_run_fuzz online_answers)
set(FUZZ_LIBRARIES_plist_fuzz engine_base)
set(FUZZ_LIBRARIES_record_answer_fuzz online_answers)
set(FUZZ_LIBRARIES_script_fuzz engine_platform)
set(FUZZ_LIBRARIES_server_request_fuzz server_core)
set(FUZZ_LIBRARIES_shop_content_fuzz cosmetics_catalogue)
set(FUZZ_LIBRARIES_user_status_answer_fuzz online_answers)
set(FUZZ_LIBRARIES_userdefault_fuzz engine_system)
set(FUZZ_LIBRARIES_webview_protocol_fuzz engine_http)

# A fault a fuzz target is known to reach in one compiler's sanitizers: the entry passes only while
# the run ends with exactly that report (tests/fuzz/expect-report.sh), and fails once the fault is gone,
# so the pin is removed with the fix. None is pinned now:
#   set(FUZZ_CLANG_KNOWN_REPORT_NAME_fuzz "file.h:LINE")

# Every fuzz target and nothing else: what the clang pass of ./test builds.
add_custom_target(fuzz_targets)

# The main() of the targets in the normal test build: a library of its own, so that a target's sources
# are its reader's alone (the layer check takes a program's module from its sources).
add_library(fuzz_driver STATIC "${CMAKE_CURRENT_LIST_DIR}/FuzzDriver.cpp")

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp")
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  if(NOT DEFINED FUZZ_LIBRARIES_${name})
    message(FATAL_ERROR "tests/fuzz/${name}.cpp: name the libraries it links in tests/fuzz/fuzz.cmake")
  endif()
  if(INKSTRIDE_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined,float-cast-overflow)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined,float-cast-overflow)
  else()
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE fuzz_driver)
    set(corpus "${CMAKE_CURRENT_LIST_DIR}/corpus/${name}")
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND DEFINED FUZZ_CLANG_KNOWN_REPORT_${name})
      add_test(NAME ${name} COMMAND "${CMAKE_CURRENT_LIST_DIR}/expect-report.sh" "${FUZZ_CLANG_KNOWN_REPORT_${name}}"
                                    -- $<TARGET_FILE:${name}> --mutations 3000 "${corpus}")
    else()
      add_test(NAME ${name} COMMAND ${name} --mutations 3000 "${corpus}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS fuzz)
  endif()
  add_dependencies(fuzz_targets ${name})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE INKSTRIDE_ASSETS="${INKSTRIDE_ASSETS}")
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES_${name}})
endforeach()
