# The phone editor page: the key bar's keys for terminal key bars (a table), and over the real core
# library against a throw-away sshd (the file history's local key in a private keyring) the page
# pushed through the phone's editor hooks: open, edit and save, leaving a changed file with each
# answer, the key bar over the keyboard, find and replace, go to line, a conflict compared on the
# diff page, the history and a restore, a file that cannot be edited, with screenshots in the
# build tree, dark and light.
qv_add_test(mobile_editor_page_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/page/PhoneEditorPageTest.cpp
  LIBS qv_mobile_editor_page qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh LIVE)
target_compile_definitions(mobile_editor_page_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(mobile_editor_page_test zelvik)
