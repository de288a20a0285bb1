# The code view: colours of each kind from the highlighter, none above the limit or for plain
# text, the text read back as it was put (carriage returns, no-break spaces), the view's keys and
# its caret operations.
qv_add_test(app_editor_code_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/code/CodeViewTest.cpp
  LIBS qv_app_editor_code qv_test_qtmain Qt6::Test)
