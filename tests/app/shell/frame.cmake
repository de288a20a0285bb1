# The desktop shell over a real controller, vault and core library: the rail, the app-wide keys
# with local-shell tabs, the command palette, the profile menu and the terminal look, offscreen,
# with screenshots in the build tree.
qv_add_test(app_shell_frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameTest.cpp
  LIBS qv_app_shell_frame qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_shell_frame_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_shell_frame_test zelvik)
# The command table walked whole: one command a chord, the same chord text in the menu bar and the
# palette, and nothing run while the app is locked, over a real vault and a local shell.
qv_add_test(app_shell_commands_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandsTest.cpp
  LIBS qv_app_shell_frame qv_app_workspace_panes qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
add_dependencies(app_shell_commands_test zelvik)
