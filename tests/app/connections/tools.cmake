# Side connections, one command run on a server and the command history: scoring, predictions and
# completions as tables, the stored form and its faults with an in-memory store, lines that hold
# secrets, and, over the real core library, the sealed store reopened, runs and side connections
# against a throw-away sshd (the history's local key lives in a private keyring).
qv_add_test(app_connections_tools_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools/CommandHistoryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tools/ToolsLiveTest.cpp
  LIBS qv_app_connections_tools qv_test_sshd qv_test_qtmain
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
add_dependencies(app_connections_tools_test zelvik)
