# The phone host form over a real controller and a vault kept by the real libzelvik.so: the rows
# by protocol, writing, the port and address checks, auto-save and undo records, the discard
# question, share, delete, connect, the option rows, the settings pages, the security section,
# the four languages; screenshots in dark and light at phone size.
qv_add_test(mobile_forms_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostFormTest.cpp
  LIBS qv_mobile_forms_host qv_mobile_forms_pages qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(mobile_forms_host_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(mobile_forms_host_test zelvik)
