# The host and group edit state and the form helpers: tables of cases over the model, and a host
# edited, saved into a real vault through libzelvik.so and read back.
qv_add_test(app_forms_edit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormHelpersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JumpChainTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RealEditTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerEditTest.cpp
  LIBS qv_app_forms_edit qv_test_qtmain
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
add_dependencies(app_forms_edit_test zelvik)
