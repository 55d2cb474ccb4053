# The game and the reference record server together: a friend's uploaded run in the records panel,
# chosen and raced (screenshots left in build/.../e2e/friends to look at).
add_test(NAME e2e_friends_record_raced
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-friends-test.sh" $<TARGET_FILE:inkstride-server> $<TARGET_FILE:inkstride>
          "${INKSTRIDE_ASSETS}" "${CMAKE_CURRENT_LIST_DIR}/scripts" "${INKSTRIDE_E2E_OUT}/friends")
set_tests_properties(e2e_friends_record_raced PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 600)
