# The menus as a player goes through them, at 640 x 360 from a fresh data folder: the splash's hand-over
# to the title screen, Play, the stage selection on its first page and after a swipe on its second, a
# stage's level selection; the same in German; the way back from a level's result card to the level
# selection; the options switched, the game quit with its button and the switches read back at the
# next start.

set(MENUS_E2E "${CMAKE_CURRENT_LIST_DIR}")
# The runs go through inkstride_gameplay_test of ../gameplay (the real game at 640 x 360, a fresh data
# folder each, screenshots compared by name); their scripts lie here.
set(MENUS_SCRIPTS "../../menus/scripts")

inkstride_gameplay_test(menus_walk ${MENUS_SCRIPTS}/walk.txt
  SHOTS menus_title.png menus_stages_1.png menus_stages_2.png menus_levels.png
  ARGS --frames 612 --language en)

inkstride_gameplay_test(menus_german ${MENUS_SCRIPTS}/german.txt
  SHOTS menus_title_de.png menus_levels_de.png
  ARGS --frames 522 --language de)

inkstride_gameplay_test(menus_back_to_levels ${MENUS_SCRIPTS}/back_to_levels.txt
  EXPECT "Result card: new record, 1-1 in"
  SHOTS menus_back_to_levels.png
  ARGS --level 0 0 --drive --frames 802 --language en)

add_test(NAME e2e_menus_options_after_restart
  COMMAND "${MENUS_E2E}/run-restart-test.sh" $<TARGET_FILE:inkstride-imgdiff> 24 0.01 "${MENUS_E2E}/../golden"
          "${INKSTRIDE_E2E_OUT}/menus_options_after_restart" menus_options_read_back.png "Quit pressed"
          "${MENUS_E2E}/scripts/options_quit.txt" "${MENUS_E2E}/scripts/options_read_back.txt" --
          $<TARGET_FILE:inkstride> --headless --assets "${INKSTRIDE_ASSETS}" --size 640x360 --fixed-dt 0.0166667
          --seed 1 --language en)
set_tests_properties(e2e_menus_options_after_restart PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 600)

inkstride_gameplay_test(menus_full_run ${MENUS_SCRIPTS}/full_run.txt
  EXPECT "The driver pressed play" "Result card: new record, 1-1 in"
  SHOTS menus_full_stages_2.png menus_full_levels.png menus_full_result.png menus_full_back.png
  ARGS --drive --frames 1492 --language en)
