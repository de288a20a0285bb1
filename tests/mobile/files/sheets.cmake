# The phone file sheets: staging downloads beside the system inbox, previews by name and picked
# files as tables; drops and share sheets against a fake host on their channels; the transfer card,
# the permissions sheet and the copy-to sheet under the offscreen platform, over the real core
# against a throw-away sshd; selection, copies, downloads and uploads of the folder page;
# screenshots in the build tree, phone and tablet, dark and light.
if(QV_CORE_ONLY)
  return()
endif()
qv_add_test(mobile_files_sheets_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sheets/SheetsDataTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sheets/PhoneDropsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sheets/SheetsWidgetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sheets/SheetsLiveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sheets/SelectionLiveTest.cpp
  LIBS qv_mobile_files_sheets qv_test_sshd qv_test_qtmain Qt6::Test
  LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/keyring/with-keyring.sh)
target_compile_definitions(mobile_files_sheets_test PRIVATE QV_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_dependencies(mobile_files_sheets_test zelvik)
