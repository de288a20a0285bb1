# The settings window over a real controller, vault and core: its pages, the language and the
# switches, server checks a few at a time, the update pages and the host's updater channel, with
# screenshots in the build tree.
qv_add_test(app_shell_settings_test SOURCES SettingsWindowTest.cpp
  LIBS qv_app_shell_settings qv_mobile_account qv_mobile_terminal_settings qv_test_qtmain Qt6::Test Qt6::Network
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_shell_settings_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_shell_settings_test zelvik)
