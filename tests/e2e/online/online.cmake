# The game and the reference record server together: signing in through the in-level account panel and
# uploading a finished run (screenshots left in build/.../e2e/online to look at).
add_test(NAME e2e_online_sign_in_and_upload
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-online-test.sh" $<TARGET_FILE:inkstride-server> $<TARGET_FILE:inkstride>
          "${INKSTRIDE_ASSETS}" "${CMAKE_CURRENT_LIST_DIR}/scripts" "${INKSTRIDE_E2E_OUT}/online")
set_tests_properties(e2e_online_sign_in_and_upload PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 600)

# A run queued while the record server is down survives a killed game and is uploaded once at the next
# start.
add_test(NAME e2e_online_queued_run_after_kill
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-queue-test.sh" $<TARGET_FILE:inkstride-server> $<TARGET_FILE:inkstride>
          "${INKSTRIDE_ASSETS}" "${CMAKE_CURRENT_LIST_DIR}/scripts" "${INKSTRIDE_E2E_OUT}/online_queue")
set_tests_properties(e2e_online_queued_run_after_kill PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen" TIMEOUT 600)
