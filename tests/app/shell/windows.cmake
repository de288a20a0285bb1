# The menu bar and the window manager: geometry and drop tables, and the windows offscreen over a
# real vault, the real core and local shells, with the host's real window channel.
qv_add_test(app_shell_windows_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WindowGeometryTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/WindowsLiveTest.cpp
  LIBS qv_app_shell_windows qv_host qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_shell_windows_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_shell_windows_test zelvik)
