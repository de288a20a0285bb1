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
