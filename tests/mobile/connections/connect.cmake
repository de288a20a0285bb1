# The phone connect view over a fake core: connecting, failed, Telnet waiting, copy; screenshots
# in the build tree, dark and light.
qv_add_test(mobile_connections_connect_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhoneConnectTest.cpp
  LIBS qv_mobile_connections_connect qv_test_qtmain Qt6::Test)
target_compile_definitions(mobile_connections_connect_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
