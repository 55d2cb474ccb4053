# Fuzz targets: every tests/fuzz/*_fuzz.cpp defines LLVMFuzzerTestOneInput for one reader of outside
# input and links only the libraries of that reader (the table below). In the normal test build each
# is linked with FuzzDriver.cpp and run by CTest over its corpus (tests/fuzz/corpus/<name>/) plus
# deterministic mutations. With clang and -DINKSTRIDE_FUZZ=ON they are linked with libFuzzer for real
# fuzzing (see tests/fuzz/README.md).

set(FUZZ_LIBRARIES_compressed_image_fuzz engine_render)
set(FUZZ_LIBRARIES_configuration_fuzz app_core)
set(FUZZ_LIBRARIES_ghost_document_fuzz ghost_document)
set(FUZZ_LIBRARIES_language_fuzz app_core)
set(FUZZ_LIBRARIES_level_parser_fuzz level engine_platform)
set(FUZZ_LIBRARIES_particle_fuzz engine_particles)
set(FUZZ_LIBRARIES_plist_fuzz engine_base)
set(FUZZ_LIBRARIES_userdefault_fuzz engine_system)

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp")
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  if(NOT DEFINED FUZZ_LIBRARIES_${name})
    message(FATAL_ERROR "tests/fuzz/${name}.cpp: name the libraries it links in tests/fuzz/fuzz.cmake")
  endif()
  if(INKSTRIDE_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${name} ${source} "${CMAKE_CURRENT_LIST_DIR}/FuzzDriver.cpp")
    set(corpus "${CMAKE_CURRENT_LIST_DIR}/corpus/${name}")
    add_test(NAME ${name} COMMAND ${name} --mutations 3000 "${corpus}")
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  endif()
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES_${name}})
endforeach()
