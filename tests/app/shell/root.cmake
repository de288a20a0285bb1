# Start-up, the root and its gates over the real core library on a private keyring, with the
# screenshots of the splash and the first-open screen.
qv_add_test(app_shell_root_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RootTest.cpp
  LIBS qv_app_shell_root qv_test_qtmain Qt6::Test PkgConfig::SQLITE3
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_shell_root_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_shell_root_test zelvik)
