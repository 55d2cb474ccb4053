# The game ends on SIGTERM and SIGINT while a large level builds and while a level runs.
add_test(NAME e2e_quit_signals
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-signal-test.sh" $<TARGET_FILE:inkstride> "${INKSTRIDE_ASSETS}"
          "${INKSTRIDE_E2E_OUT}/quit_signals")
set_tests_properties(e2e_quit_signals PROPERTIES TIMEOUT 300)
