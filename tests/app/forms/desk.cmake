# The desktop host and group forms: the "more" bar and footer, and the main road through the real
# hosts page, a real vault and libzelvik.so: edits in the inspector kept across a close during the
# auto-save delay, then a connection through a SOCKS5 proxy (OpenSSH's dynamic forward) and a jump
# host to a throw-away sshd on loopback; screenshots of the forms in the build tree, dark and light.
qv_add_test(app_forms_desk_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeskFormsTest.cpp
  LIBS qv_app_forms_desk qv_test_sshd qv_test_qtmain Qt6::Test Qt6::Network
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(app_forms_desk_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(app_forms_desk_test zelvik)
