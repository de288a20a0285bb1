# The file-list actions shared by the SFTP pane and the terminal's files panel (selection,
# refreshing, the files menu and keys, file operations with the file clipboard, properties), their
# rows view, and the SFTP pane.
add_library(qv_app_files_actions STATIC
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileClipboard.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileDialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileListActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileListActions.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileListHooks.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileListInternal.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileListTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileListTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileMenuLine.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileMenus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileRowsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/FileRowsView.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/MayChangeFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/PathSelection.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/SftpPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/SftpPane.h
  ${CMAKE_CURRENT_LIST_DIR}/actions/SftpPaneBars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actions/SftpPaneBars.h
)
target_include_directories(qv_app_files_actions PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_files_actions PUBLIC qv_app_files_service qv_app_files_transfers qv_data_files qv_data_editor qv_app_workspace_tabs qv_app_workspace_panel
  qv_app_connections_tools qv_app_sessions qv_app_kit qv_l10n qv_data qv_core_api Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_files_actions)
