if(QV_CORE_ONLY)
  return()
endif()
# The phone and tablet file browser: what a folder lists and how it words it, the session's one
# transfer, and, over the real core library against a throw-away sshd, a server's files opened,
# listed, entered and left, sorted, renamed, deleted and made; the files page and folder pages
# as screenshots, phone and tablet, dark and light.
qv_add_test(mobile_files_browse_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/browse/BrowseListingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/browse/BrowsePageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browse/FolderRowsTest.cpp
  LIBS qv_mobile_files_browse qv_mobile_files_sheets qv_test_sshd qv_test_qtmain Qt6::Test
  ENV QUORVANE_FORM_FACTOR=phone
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(mobile_files_browse_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(mobile_files_browse_test zelvik)
