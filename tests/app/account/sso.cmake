# The single sign-on buttons: layout, keys, disabled and pressed looks, actions, screenshots in the
# build tree, dark and light.
qv_add_test(app_account_sso_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sso/SsoButtonsTest.cpp
  LIBS qv_app_account_views qv_test_qtmain Qt6::Test)
target_compile_definitions(app_account_sso_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
