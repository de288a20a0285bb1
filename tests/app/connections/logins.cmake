# Nearby hosts through the real channel to the host's Avahi browser (python-dbusmock's Avahi on the
# private session bus of with-keyring.sh), the nearby dialog, and repeated sign-ins: finding,
# naming, dismissing and linking them, with the offer linked through a real vault and libzelvik.so.
qv_add_test(app_connections_logins_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginsTest.cpp ${CMAKE_SOURCE_DIR}/tests/host/MockService.cpp
  LIBS qv_app_connections_logins qv_app_connections_views qv_host qv_test_qtmain Qt6::Test Qt6::DBus
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_connections_logins_test PRIVATE
  QV_HOST_MOCKS="${CMAKE_SOURCE_DIR}/tests/host/mocks" QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_connections_logins_test zelvik)
