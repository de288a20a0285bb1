# The tab strips over a real vault, the real core and local shells: tab states, progress reports
# from the shell, the tab bar's slots and drags, the tab menu and renaming, the desktop menu, and
# detached windows with their strips and close questions, with screenshots in the build tree.
qv_add_test(app_workspace_tabs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TabStripsTest.cpp
  LIBS qv_app_workspace_tabs qv_app_workspace_panes qv_app_agents_screens qv_app_sharing qv_host qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_workspace_tabs_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  QV_AGENT_SCREEN="${CMAKE_SOURCE_DIR}/tests/support/agent-screen.sh")
add_dependencies(app_workspace_tabs_test zelvik)
