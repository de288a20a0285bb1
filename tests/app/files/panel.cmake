# The terminal's files panel, uploads into a terminal and shell quoting: quoted names read back by
# every shell installed here; upload names, folders and the pasted-files check.
qv_add_test(app_files_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel/ShellQuoteTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/panel/UploadNamesTest.cpp
  LIBS qv_data_files qv_data Qt6::Core GTest::gtest_main)
