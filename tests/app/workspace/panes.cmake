# A tab's panes, its search bar and notices, and the deck's tiles over the real core library and
# local shells, offscreen, with screenshots in the build tree; then the same inside the desktop
# shell over a real vault on a private keyring.
qv_add_test(app_workspace_panes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PanesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PanesShellTest.cpp
  LIBS qv_app_workspace_panes qv_app_shell_frame qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_workspace_panes_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_workspace_panes_test zelvik)
