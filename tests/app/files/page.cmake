# The SFTP page and what the file screens share with it: which files open as text, the clean-up
# of old local copies, launcher files refused, drop zones and the drag-out promises as tables,
# promised items written beside their target; and, over the real core library against a
# throw-away sshd, the page's two panes, a drag between them with its conflict question, files
# dropped from the desktop, files opened in a desktop app sent back, with screenshots of the page
# in the build tree, dark and light.
qv_add_test(app_files_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/page/LocalFilesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/page/PageLiveTest.cpp
  LIBS qv_app_files_page qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_files_page_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_files_page_test zelvik)
