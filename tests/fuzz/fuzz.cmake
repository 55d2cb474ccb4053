# Fuzz targets: every tests/fuzz/*_fuzz.cpp defines LLVMFuzzerTestOneInput for one reader of outside
# input. In the normal (sanitizer) test build each is linked with FuzzDriver.cpp and run by CTest over
# its corpus (tests/fuzz/corpus/<name>/) plus deterministic mutations. With clang and
# -DINKSTRIDE_FUZZ=ON they are linked with libFuzzer for real fuzzing (see tests/fuzz/README.md).

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp")
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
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
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE game engine)
endforeach()
