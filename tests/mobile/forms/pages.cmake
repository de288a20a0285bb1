# The phone form pickers, settings pages and group form: each page's paths and refusals over an
# in-memory vault, the group form writing through the real libzelvik.so into a real vault, and
# screenshots in dark and light at phone size.
qv_add_test(mobile_forms_pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhonePagesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PhoneGroupFormTest.cpp
  LIBS qv_mobile_forms_pages qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(mobile_forms_pages_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(mobile_forms_pages_test zelvik)
