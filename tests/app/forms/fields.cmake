# The desktop form field builders: their controls by protocol and inheritance, their edits and
# errors, the serial port list and speeds of the real core library, and screenshots of each
# builder's card in the build tree, dark and light. An executable of its own: its test environment
# points the whole run at a support folder of its own.
qv_add_test(app_forms_fields_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/FieldsTest.cpp
  LIBS qv_app_forms_fields qv_test_qtmain Qt6::Test GROUP app_forms_fields
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_forms_fields_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_forms_fields_test zelvik)
