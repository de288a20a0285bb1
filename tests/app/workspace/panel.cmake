# The side panel with its pages, the new-tab page and the server picker over a real controller,
# vault and core library: local shells, a throw-away sshd, offscreen, with screenshots in the
# build tree.
qv_add_test(app_workspace_panel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/PanelTest.cpp
  LIBS qv_app_workspace_panel qv_app_shell_frame qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_workspace_panel_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_workspace_panel_test zelvik)
