# The phone command history page over an in-memory history: filter button, rows and their line,
# the off states, a chosen server that goes; the terminal panel's history page over a real local
# shell (a tap puts a line on it, Run runs it) and its menu; screenshots in the build tree, dark
# and light.
qv_add_test(mobile_connections_history_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history/PhoneHistoryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history/PanelHistoryTest.cpp
  LIBS qv_mobile_connections_history qv_test_qtmain Qt6::Test)
target_compile_definitions(mobile_connections_history_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(mobile_connections_history_test zelvik)
