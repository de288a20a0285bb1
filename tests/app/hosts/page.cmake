# The desktop hosts page over a real controller and the real core library: arrangement, quick
# connect, item menus, selection and picks, moves, blank entries, the inspector, and a host found,
# moved and opened against a throw-away sshd through a real vault; screenshots in the build tree.
qv_add_test(app_hosts_page_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostsPageTest.cpp
  LIBS qv_app_hosts_page qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_hosts_page_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_hosts_page_test zelvik)
