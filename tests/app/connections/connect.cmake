# The connect curtain and screen, the failure texts, the protocol prompts, ssh:// links and the
# connection history: fakes for the pace and the layout, the real core against a throw-away sshd
# for each stage and failure; screenshots in the build tree. A program of its own: it joins the
# screens as the app does, through the app library that holds the areas' joins, and a program of
# qv_tests_app_qt beside the areas' static libraries would hold two copies of the hooks.
qv_add_test(app_connections_connect_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectTest.cpp
  LIBS App qv_test_sshd qv_test_qtmain Qt6::Test GROUP app_connections_connect
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_connections_connect_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_connections_connect_test zelvik)
