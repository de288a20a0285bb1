# The phone editor's version history and what it stands on: text decoding and encoding, line
# differences, sizes and times of versions, cleaned errors, the file history's one preparation, the
# edit session's saves keeping what they replace; the history and version pages over doubles
# (loading, failed, empty, today and earlier versions, going back, restoring) with screenshots in
# the build tree, dark and light; and the whole path over the real core library against a
# throw-away sshd (its local key in a private keyring).
qv_add_test(mobile_editor_versions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/versions/VersionsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/versions/VersionsLiveTest.cpp
  LIBS qv_mobile_editor_versions qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(mobile_editor_versions_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(mobile_editor_versions_test zelvik)
