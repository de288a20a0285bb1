# What the file screens of both shells stand on: the file operations (FilesService over the core's
# tools.fs*), the folder a pane's shell is in, the rows model of a file list, and the points
# through which they reach the code editor. Below the SFTP page, the terminal's files panel and
# the phone's folder pages, which never call the core.
add_library(qv_app_files_service STATIC
  ${CMAKE_CURRENT_LIST_DIR}/service/EditorHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/EditorHooks.h
  ${CMAKE_CURRENT_LIST_DIR}/service/FileRowsModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/FileRowsModel.h
  ${CMAKE_CURRENT_LIST_DIR}/service/FilesService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/FilesService.h
  ${CMAKE_CURRENT_LIST_DIR}/service/ShellFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/ShellFolder.h
)
target_include_directories(qv_app_files_service PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_files_service PUBLIC qv_app_sessions qv_app_kit qv_data_files qv_core_api qv_l10n Qt6::Core
  QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_files_service)
