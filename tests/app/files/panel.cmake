# The terminal's files panel, uploads into a terminal and shell quoting: quoted names read back by
# every shell installed here; upload names, folders and the pasted-files check; the panel and
# uploads over the real core library on a throw-away sshd, with screenshots in the build tree.
qv_add_test(app_files_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel/ShellQuoteTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/panel/UploadNamesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/panel/PanelLiveTest.cpp
  LIBS qv_app_files_panel qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_files_panel_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_files_panel_test zelvik)
