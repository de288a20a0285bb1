# The file operations the file screens use (FilesService over the core's tools.fs*): below the
# SFTP page, the terminal's files panel and the phone's folder pages, which never call the core.
add_library(qv_app_files_service STATIC
  ${CMAKE_CURRENT_LIST_DIR}/service/FilesService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/FilesService.h
)
target_include_directories(qv_app_files_service PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_files_service PUBLIC qv_core_api Qt6::Core QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_files_service)
