# End-to-end tests: the real inkstride binary, headless, with a script; screenshots compared with
# references in tests/e2e/golden (see tests/e2e/README.md to regenerate them).

add_executable(inkstride-imgdiff "${CMAKE_CURRENT_LIST_DIR}/imgdiff.cpp")
target_link_libraries(inkstride-imgdiff PRIVATE engine_render)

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
  ARGS --frames 90 --fixed-dt 0.0166667 --seed 1 --demo engine
       --script "${CMAKE_CURRENT_LIST_DIR}/scripts/engine_demo.txt")

# Start-up: the splash half way through the logo's fade-in, then the hand-over to the menu after
# 3.5 s of splash and 0.5 s of fade through white.
inkstride_screenshot_test(splash_mid_fade GOLDEN splash_mid_fade.png
  ARGS --frames 30 --fixed-dt 0.0166667 --seed 1)
inkstride_screenshot_test(splash_handover GOLDEN splash_handover.png
  ARGS --frames 270 --fixed-dt 0.0166667 --seed 1)

# A configuration the game cannot use stops it at start-up with a message naming the file and the
# problem, and a non-zero exit status.
add_test(NAME e2e_broken_configuration
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-exit-test.sh" 1
          --expect "Cannot start: "
          --expect "Configuration.xml: missing element <BoostSpeed> in <Config>"
          --expect "MessageBox: Configuration error"
          -- $<TARGET_FILE:inkstride> --headless --frames 5
             --assets "${CMAKE_SOURCE_DIR}/tests/app/fixtures/broken-assets"
             --data "${INKSTRIDE_E2E_OUT}/broken_configuration-data")
set_tests_properties(e2e_broken_configuration PROPERTIES TIMEOUT 120)

# The command line: an option the game does not know is refused with the usage text; a run without a
# display that does not ask for --headless says so instead of running invisibly.
add_test(NAME e2e_unknown_option
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-exit-test.sh" 2
          --expect "inkstride: unknown option --bogus" --expect "usage: inkstride [options]" --expect "--level STAGE LEVEL"
          -- $<TARGET_FILE:inkstride> --headless --bogus)
add_test(NAME e2e_no_display
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEO_DRIVER
          "${CMAKE_CURRENT_LIST_DIR}/run-exit-test.sh" 2 --expect "No display to open a window on: run with --headless"
          -- $<TARGET_FILE:inkstride> --frames 5 --assets "${INKSTRIDE_ASSETS}"
             --data "${INKSTRIDE_E2E_OUT}/no_display-data")
set_tests_properties(e2e_unknown_option e2e_no_display PROPERTIES TIMEOUT 120)

# A tuning value that is no number (here "nan") stops it the same way: no instant 0.00 s finish.
add_test(NAME e2e_configuration_value_out_of_range
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-exit-test.sh" 1
          --expect "Cannot start: "
          --expect "Configuration.xml: <BaseSpeed> is \"nan\", not a number"
          --expect "MessageBox: Configuration error"
          -- $<TARGET_FILE:inkstride> --headless --frames 5
             --assets "${CMAKE_SOURCE_DIR}/tests/app/fixtures/nan-speed-assets"
             --data "${INKSTRIDE_E2E_OUT}/configuration_value_out_of_range-data")
set_tests_properties(e2e_configuration_value_out_of_range PROPERTIES TIMEOUT 120)

# No secret of the build reaches the log of a real run: start-up, splash and menu, then a level the
# driver plays to the finish (results stored, the account's tokens looked up in the encrypted store).
foreach(run splash level)
  if(run STREQUAL "splash")
    set(run_args --frames 300 --fixed-dt 0.0166667 --seed 1)
    set(run_expect --expect "starteedd")
  else()
    # Through the game scene's start menu to the finish and the result card.
    set(run_args --level 0 0 --drive --frames 722 --fixed-dt 0.0166667 --seed 1)
    set(run_expect --expect "starteedd" --expect "Finished in")
  endif()
  add_test(NAME e2e_log_keeps_secrets_${run}
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-log-test.sh" ${run_expect}
            --secret "store key" "${INKSTRIDE_STORE_KEY}" --secret "sign-in state constant" "${INKSTRIDE_STATE_SECRET}"
            -- $<TARGET_FILE:inkstride> --headless --assets "${INKSTRIDE_ASSETS}"
               --data "${INKSTRIDE_E2E_OUT}/log_keeps_secrets_${run}-data" ${run_args})
  set_tests_properties(e2e_log_keeps_secrets_${run} PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 600)
endforeach()

inkstride_screenshot_test(widget_gallery GOLDEN widget_gallery.png
  ARGS --demo widgets --frames 90 --fixed-dt 0.0166667 --seed 1
       --script "${CMAKE_CURRENT_LIST_DIR}/scripts/widget_gallery.txt")

# Folders below tests/e2e bring their own tests in a CMake list of their own.
file(GLOB INKSTRIDE_E2E_LISTS "${CMAKE_CURRENT_LIST_DIR}/*/*.cmake")
foreach(list ${INKSTRIDE_E2E_LISTS})
  include("${list}")
endforeach()
