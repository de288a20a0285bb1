# The file-list actions and the SFTP pane: file texts, name checks and the shell-command rule as
# tables; selection, refresh, menus, keys and the file clipboard over a list of our own; the pane
# through the real core library against a throw-away sshd and this computer's files; screenshots
# of the pane and the properties window in the build tree, dark and light.
qv_add_test(app_files_actions_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/actions/FileTextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions/ListFakes.h
    ${CMAKE_CURRENT_LIST_DIR}/actions/ListRulesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions/SftpPaneLiveTest.cpp
  LIBS qv_app_files_actions qv_test_sshd qv_test_qtmain Qt6::Test)
target_compile_definitions(app_files_actions_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_files_actions_test zelvik)
