# Seconds the longer test programs take (a warm run's build/Testing/Temporary/CTestCostData.txt,
# rounded). CTest starts tests in order of falling cost, but a clean clone has no record of its own
# and starts them in the order they were added: a long program that starts late can end the stage
# alone on one core while the other stands idle. A program missing here counts as short.
set(QV_TEST_COSTS
  vault_operations_test 83 qv_e2e_test 56 qv_sync_server_test 48 zelvik_vault_tests 46
  zelvik_ssh_session_test 23 zelvik_ssh_flow_test 22 app_files_panel_test 20
  app_sessions_live_test 16 mobile_forms_host_test 15 app_shell_windows_test 12
  app_shell_frame_test 11 app_shell_root_test 11 app_workspace_panel_test 11
  app_shell_settings_test 9 zelvik_ssh_commands_test 8 data_vault_real_test 8 mobile_hosts_test 8
  mobile_files_sheets_test 8 app_connections_tools_test 8 app_workspace_tabs_test 7
  app_session_services_live_test 7 mobile_files_browse_test 7 app_files_transfers_test 7
  app_connections_connect_test 6 zelvik_protect_sshd_tests 6 app_files_page_test 6
  zelvik_tmux_test 6 zelvik_transfer_test 6 app_hosts_tiles_test 5 zelvik_probe_test 5
  mobile_forms_pages_test 5 app_session_services_test 5 app_forms_desk_test 5
  shell_setup_sessions_test 4 app_hosts_page_test 4 zelvik_mosh_test 4 data_vault_store_test 4
  app_vaults_leave_test 3 app_files_actions_test 3 zelvik_shell_test 3 app_kit_test 3
  zelvik_sftp_test 3 zelvik_protect_test 3 terminal_sessions_test 3 mobile_kit_test 3 host_test 3
  mobile_sessions_test 3)

# qv_add_test(NAME SOURCES a.cpp ... LIBS lib ... [QT] [LAUNCHER cmd args...]) adds one GoogleTest
# executable as one CTest test. QT gives it a QCoreApplication-friendly main from tests/support.
# LAUNCHER runs the test binary through a wrapper (for example tests/support/keyring).
function(qv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;LAUNCHER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Every test runs with a home folder of its own (tests/support/home).
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock qv_test_home_env)
  # Line tables are enough to read a failing test's backtrace; full debug info makes a test
  # file about a third slower to compile (-g against -g1). The test's own files compile
  # unoptimised: the code under test is in the libraries, built with the project's flags, and -O2
  # made a test file 50 % slower to compile (SessionsTest.cpp: 40 s against 26 s).
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0 -g1>)
  # A test program's files compile in batches: each spends most of its time parsing the same
  # GoogleTest and Qt headers. Names in anonymous namespaces must differ between its files. Batches
  # of 16 hold nearly every program's files in one batch (one parse of those headers per program).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 16)
  if(NOT "GTest::gtest_main" IN_LIST T_LIBS AND NOT "qv_test_qtmain" IN_LIST T_LIBS)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_LAUNCHER)
    add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  list(FIND QV_TEST_COSTS ${name} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET QV_TEST_COSTS ${at} cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, so that
# areas built side by side do not edit one shared list.
macro(qv_add_subfolders)
  file(GLOB _qv_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qv_children)
  foreach(_qv_child ${_qv_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_qv_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_qv_child}/CMakeLists.txt)
      add_subdirectory(${_qv_child})
    endif()
  endforeach()
endmacro()
