# Fuzz targets: every tests/fuzz/*_fuzz.cpp defines LLVMFuzzerTestOneInput.
# With clang each becomes a libFuzzer program (run it by hand: ./<name> corpus/<name>);
# with other compilers it is linked to a small driver, and CTest replays its seed corpus
# (tests/fuzz/corpus/<name>/) and, for libFuzzer builds, runs it for a short while.
file(GLOB INKSTRIDE_FUZZ_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp")
foreach(source ${INKSTRIDE_FUZZ_SOURCES})
  get_filename_component(name "${source}" NAME_WE)
  set(corpus "${CMAKE_CURRENT_LIST_DIR}/corpus/${name}")
  add_executable(${name} "${source}")
  target_link_libraries(${name} PRIVATE game engine)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # New inputs go to the build tree, never into the seed corpus.
    set(scratch "${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name}")
    file(MAKE_DIRECTORY "${scratch}")
    add_test(NAME ${name} COMMAND ${name} -runs=20000 -max_len=4096 "${scratch}" "${corpus}")
  else()
    target_sources(${name} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/StandaloneFuzzMain.cpp")
    add_test(NAME ${name} COMMAND ${name} "${corpus}")
  endif()
endforeach()
