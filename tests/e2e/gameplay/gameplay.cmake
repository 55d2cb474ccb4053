# A level played end to end by the real game scene ("inkstride --level"): the level driver at the wheel
# (it presses the start menu's play button), screenshots at the start, mid-run, in the finish and on
# the result card; a crash steered by the keys; the pause menu's records panel; a restart and the next
# level from the result card.

set(GAMEPLAY_E2E "${CMAKE_CURRENT_LIST_DIR}")

# inkstride_gameplay_test(NAME SCRIPT [EXPECT text...] SHOTS name.png... ARGS args...)
function(inkstride_gameplay_test name script)
  cmake_parse_arguments(T "" "" "EXPECT;SHOTS;ARGS" ${ARGN})
  set(expects)
  foreach(text ${T_EXPECT})
    list(APPEND expects --expect "${text}")
  endforeach()
  add_test(NAME e2e_${name}
    COMMAND "${GAMEPLAY_E2E}/run-shots-test.sh" $<TARGET_FILE:inkstride-imgdiff> 24 0.01
            "${CMAKE_CURRENT_LIST_DIR}/../golden" "${INKSTRIDE_E2E_OUT}/${name}" ${expects} --shots ${T_SHOTS} --
            $<TARGET_FILE:inkstride> --headless --assets "${INKSTRIDE_ASSETS}" --data "${INKSTRIDE_E2E_OUT}/${name}/data"
            --size 640x360 --fixed-dt 0.0166667 --seed 1 --script "${GAMEPLAY_E2E}/scripts/${script}" ${T_ARGS})
  set_tests_properties(e2e_${name} PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 600)
endfunction()

inkstride_gameplay_test(level_driven driven.txt
  EXPECT "The driver pressed play" "Finished in" "Result card: new record, 1-1 in"
  SHOTS gameplay_driven_start.png gameplay_driven_mid.png gameplay_driven_finish.png gameplay_driven_result.png
  ARGS --level 0 0 --drive --frames 722)

inkstride_gameplay_test(level_crash crash.txt
  EXPECT "Crashed at"
  SHOTS gameplay_crash_explosion.png gameplay_crash_restart.png
  ARGS --level 0 0 --frames 182)

inkstride_gameplay_test(level_pause_records pause_records.txt
  SHOTS gameplay_pause_records.png
  ARGS --level 0 0 --frames 202)

inkstride_gameplay_test(level_restart restart.txt
  EXPECT "Result card: new record" "Finished in"
  SHOTS gameplay_restart_menu.png gameplay_restart_ghost.png gameplay_restart_race.png
  ARGS --level 0 0 --drive --frames 1002)

inkstride_gameplay_test(level_next next.txt
  EXPECT "Result card: new record, 1-1 in"
  SHOTS gameplay_next_loading.png gameplay_next_menu.png
  ARGS --level 0 0 --drive --frames 802)

# A level the catalogue does not have, or no level at all, stops the game with a message.
add_test(NAME e2e_level_unknown
  COMMAND "${GAMEPLAY_E2E}/../run-exit-test.sh" 1 --expect "Cannot start: no level 9 0 in world 0" --
          $<TARGET_FILE:inkstride> --headless --frames 5 --assets "${INKSTRIDE_ASSETS}"
          --data "${INKSTRIDE_E2E_OUT}/level_unknown-data" --level 9 0)
add_test(NAME e2e_level_malformed
  COMMAND "${GAMEPLAY_E2E}/../run-exit-test.sh" 2 --expect "--level needs two whole numbers" --
          $<TARGET_FILE:inkstride> --headless --frames 5 --assets "${INKSTRIDE_ASSETS}"
          --data "${INKSTRIDE_E2E_OUT}/level_malformed-data" --level 2)
set_tests_properties(e2e_level_unknown e2e_level_malformed PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen"
                     TIMEOUT 120)
