# The desktop editor panel over the real core library, against a throw-away sshd signed in as
# its password user: open, edit and save keeping the mode; a read-only file, a folder the login
# cannot write, another user's file in a group-writable folder (both answers), a file changed and
# one deleted between open and save (compare, overwrite), a symbolic link, the 5 MiB bounds, a
# connection gone before the save, find and replace, go to line, the history and a restore, with
# screenshots of the panel and both dialogs, dark and light.
qv_add_test(app_editor_panel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel/PanelLiveTest.cpp
  LIBS qv_app_editor_panel qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh LIVE)
target_compile_definitions(app_editor_panel_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_editor_panel_test zelvik)
