# Shell tests: the unit tests run in the ordinary ctest list (the window tests skip without a
# display); one more entry runs the window tests under a virtual X server when xvfb-run exists.
target_link_libraries(test_shell PRIVATE kestrova_shell)
