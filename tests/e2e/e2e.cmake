# End-to-end tests: the real inkstride binary, headless, with a script; screenshots compared with
# references in tests/e2e/golden (see tests/e2e/README.md to regenerate them).

add_executable(inkstride-imgdiff "${CMAKE_CURRENT_LIST_DIR}/imgdiff.cpp")
target_link_libraries(inkstride-imgdiff PRIVATE engine)

set(INKSTRIDE_E2E_OUT "${CMAKE_BINARY_DIR}/e2e")

# inkstride_screenshot_test(NAME GOLDEN golden.png [THRESHOLD n] [MAXBAD f] ARGS args...)
function(inkstride_screenshot_test name)
  cmake_parse_arguments(T "" "GOLDEN;THRESHOLD;MAXBAD" "ARGS" ${ARGN})
  if(NOT T_THRESHOLD)
    set(T_THRESHOLD 24)
  endif()
  if(NOT T_MAXBAD)
    set(T_MAXBAD 0.005)
  endif()
  add_test(NAME e2e_${name}
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-screenshot-test.sh" $<TARGET_FILE:inkstride-imgdiff>
            "${CMAKE_CURRENT_LIST_DIR}/golden/${T_GOLDEN}" "${INKSTRIDE_E2E_OUT}/${name}.png"
            ${T_THRESHOLD} ${T_MAXBAD} --
            $<TARGET_FILE:inkstride> --headless --assets "${INKSTRIDE_ASSETS}"
            --data "${INKSTRIDE_E2E_OUT}/${name}-data" ${T_ARGS})
  set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 600)
endfunction()

inkstride_screenshot_test(engine_demo GOLDEN engine_demo.png
  ARGS --frames 90 --fixed-dt 0.0166667 --seed 1
       --script "${CMAKE_CURRENT_LIST_DIR}/scripts/engine_demo.txt")

inkstride_screenshot_test(widget_gallery GOLDEN widget_gallery.png
  ARGS --demo widgets --frames 90 --fixed-dt 0.0166667 --seed 1
       --script "${CMAKE_CURRENT_LIST_DIR}/scripts/widget_gallery.txt")
