# The terminal's files panel (the side panel's Files page) and uploads into a terminal.
add_library(qv_app_files_panel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/panel/TerminalFilesPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel/TerminalFilesPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/panel/TerminalUpload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel/TerminalUpload.h
)
target_include_directories(qv_app_files_panel PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_files_panel PUBLIC qv_app_files_page qv_app_files_actions qv_app_files_transfers
  qv_app_workspace_panel qv_app_workspace_panes qv_app_connections_tools qv_data_files qv_app_sessions qv_app_kit
  qv_l10n qv_data qv_core_api Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_files_panel)
