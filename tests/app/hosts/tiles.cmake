# The desk tiles kit's rules and views, the click recogniser, connection marks, tag chips, list
# options, security audits and imports, and the hosts page's tiles view over a real vault, the
# real core and a throw-away sshd, with screenshots in the build tree (dark and light).
qv_add_test(app_hosts_tiles_test SOURCES HostTilesTest.cpp TilesKitTest.cpp TilesViewsTest.cpp
  LIBS qv_app_hosts_tiles qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_hosts_tiles_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_hosts_tiles_test zelvik)
