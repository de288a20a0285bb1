# The command history pages and the actions on one entry: names and refused lines as tables, the
# desktop page's filters, empty states, settings and menus over an in-memory history, and, over the
# real core library, lines run again in a local terminal; the history picker's keys; connection
# details; the connection log over the core's sealed store (its key in a private keyring); screenshots of the page in the build tree, dark and light.
qv_add_test(app_connections_history_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history/HistoryTest.cpp
  LIBS qv_app_connections_history qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_connections_history_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_connections_history_test zelvik)
