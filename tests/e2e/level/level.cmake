# The level checker end to end: its verdict on the level fixtures and on every shipped level, the
# JSON dump of a fixture, and previews compared with reference pictures (see tests/e2e/README.md).

set(LEVEL_E2E "${CMAKE_CURRENT_LIST_DIR}")
set(LEVEL_FIXTURES "${CMAKE_SOURCE_DIR}/tests/level/fixtures")
set(LEVEL_TOOL $<TARGET_FILE:inkstride-level> --assets "${INKSTRIDE_ASSETS}")

function(inkstride_level_tool_test name status expected)
  add_test(NAME ${name} COMMAND "${LEVEL_E2E}/run-level-tool.sh" ${status} "${LEVEL_E2E}/expected/${expected}" --
           ${LEVEL_TOOL} ${ARGN})
  # Run beside the fixtures, so that the output names them without a machine's path.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 300
                       WORKING_DIRECTORY "${LEVEL_FIXTURES}")
endfunction()

inkstride_level_tool_test(level_check_good 0 check_good.txt check loop.svg --curve-resolution 8)
inkstride_level_tool_test(level_check_broken 1 check_broken.txt check broken.svg --curve-resolution 8)
inkstride_level_tool_test(level_dump 0 dump_loop.json dump loop.svg --curve-resolution 2)

# Every shipped level must pass the checker.
file(GLOB_RECURSE SHIPPED_LEVELS CONFIGURE_DEPENDS "${INKSTRIDE_ASSETS}/Levels/*.svg")
if(SHIPPED_LEVELS)
  add_test(NAME level_check_shipped COMMAND ${LEVEL_TOOL} check ${SHIPPED_LEVELS})
  set_tests_properties(level_check_shipped PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 600)
endif()

# inkstride_level_preview_test(NAME LEVEL.svg GOLDEN.png ARGS...)
function(inkstride_level_preview_test name level golden)
  add_test(NAME e2e_${name}
    COMMAND "${CMAKE_SOURCE_DIR}/tests/e2e/run-screenshot-test.sh" $<TARGET_FILE:inkstride-imgdiff>
            "${CMAKE_SOURCE_DIR}/tests/e2e/golden/${golden}" "${INKSTRIDE_E2E_OUT}/${name}.png" 24 0.005 --
            ${LEVEL_TOOL} preview "${level}" --seed 1 ${ARGN})
  set_tests_properties(e2e_${name} PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 300)
endfunction()

# Two shipped levels: the first one and the one with the most obstacles.
inkstride_level_preview_test(level_preview_1_1 "${INKSTRIDE_ASSETS}/Levels/World1/Stage1/Level1.svg"
                             level_preview_1_1.png --size 480x360)
inkstride_level_preview_test(level_preview_5_5 "${INKSTRIDE_ASSETS}/Levels/World1/Stage5/Level5.svg"
                             level_preview_5_5.png --size 480x360)

# The pre-rendered texture shows the same level, upright and in place, only a little softer: compared
# with the live reference at a looser threshold (and never written by a reference update).
add_test(NAME e2e_level_preview_5_5_pre_rendered
  COMMAND "${LEVEL_E2E}/compare-preview.sh" $<TARGET_FILE:inkstride-imgdiff>
          "${CMAKE_SOURCE_DIR}/tests/e2e/golden/level_preview_5_5.png"
          "${INKSTRIDE_E2E_OUT}/level_preview_5_5_pre_rendered.png" 48 0.01 --
          ${LEVEL_TOOL} preview "${INKSTRIDE_ASSETS}/Levels/World1/Stage5/Level5.svg" --seed 1 --size 480x360
          --pre-rendered)
set_tests_properties(e2e_level_preview_5_5_pre_rendered PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen"
                     TIMEOUT 300)

# Folders, devices, FIFOs and files over the size limit are refused by every command with a message.
add_test(NAME level_tool_refuses_what_is_no_level_file
  COMMAND "${LEVEL_E2E}/run-refusal-test.sh" "${INKSTRIDE_E2E_OUT}/level_refusals" -- ${LEVEL_TOOL})
set_tests_properties(level_tool_refuses_what_is_no_level_file PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen"
                     TIMEOUT 600)

# A level's build reports its progress on standard error (after half a second; with --verbose every step).
add_test(NAME level_tool_shows_the_progress_of_a_build
  COMMAND "${CMAKE_SOURCE_DIR}/tests/e2e/run-exit-test.sh" 0 --expect "loop.svg: reading the file, 0 %"
          --expect "loop.svg: building the surface, 60 %" --expect "loop.svg: done, 100 %" --
          ${LEVEL_TOOL} check loop.svg --curve-resolution 8 --verbose)
set_tests_properties(level_tool_shows_the_progress_of_a_build PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen"
                     TIMEOUT 300 WORKING_DIRECTORY "${LEVEL_FIXTURES}")
