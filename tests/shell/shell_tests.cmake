# Shell tests. The unit tests run in the ordinary ctest list; the window tests there skip
# without a display. The entry shell_under_xvfb runs the window tests and the app journeys under
# a virtual X server (xvfb-run), against the built `kestrova`.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(test_shell PRIVATE kestrova_shell PkgConfig::X11)
target_compile_definitions(test_shell PRIVATE KESTROVA_APP_BINARY="$<TARGET_FILE:kestrova>"
  KESTROVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(test_shell kestrova)

find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME shell_under_xvfb
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24"
      $<TARGET_FILE:test_shell> --gtest_filter=ShellWindow*.*:AppWindowJourney*.*)
  # One display server each: the journeys and the window tests do not share the pointer.
  set_tests_properties(shell_under_xvfb PROPERTIES TIMEOUT 1200 RUN_SERIAL TRUE)
endif()
