# The transfer queue, its conflict question and views, permission edits and account names, the
# permissions dialog and the phone transfers page: tables of cases over a fake core and a test
# clock, widget tests with screenshots in the build tree (dark and light), and transfers and
# account names over the real core library against a throw-away sshd.
qv_add_test(app_files_transfers_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/transfers/TransferCenterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfers/PermissionEditTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfers/TransferViewsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfers/TransfersLiveTest.cpp
  LIBS qv_app_files_transfers qv_mobile_files_transfers qv_app_connections_tools qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_files_transfers_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_files_transfers_test zelvik)
