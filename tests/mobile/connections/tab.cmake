# The phone Connections tab and the connection detail page over a real controller, the real
# core's sealed connection history and a throw-away sshd (also on ::1): sessions under Active,
# closed ones under today, an agent's row leading to its page, quick entries that reconnect with
# their user and port without adding logins to the vault, saving one as a server, the day labels;
# screenshots in the build tree.
qv_add_test(mobile_connections_tab_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionsTabTest.cpp
  GROUP app_join LIBS App qv_test_sshd qv_test_qtmain Qt6::Test LIVE
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(mobile_connections_tab_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  QV_AGENT_SCREEN="${CMAKE_SOURCE_DIR}/tests/support/agent-screen.sh")
add_dependencies(mobile_connections_tab_test zelvik)
