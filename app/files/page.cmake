# The SFTP page: its two panes' page, transfers, drag and drop within it and with the desktop,
# the files it opens in desktop apps, and the local file functions the file screens share.
add_library(qv_app_files_page STATIC
  ${CMAKE_CURRENT_LIST_DIR}/page/EditedFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/EditedFile.h
  ${CMAKE_CURRENT_LIST_DIR}/page/FilesChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/FilesChannel.h
  ${CMAKE_CURRENT_LIST_DIR}/page/LocalFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/LocalFiles.h
  ${CMAKE_CURRENT_LIST_DIR}/page/PageTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/PageTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/page/PromiseKeep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/PromiseKeep.h
  ${CMAKE_CURRENT_LIST_DIR}/page/RemoteDrag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/RemoteDrag.h
  ${CMAKE_CURRENT_LIST_DIR}/page/SftpPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/SftpPage.h
  ${CMAKE_CURRENT_LIST_DIR}/page/TransferEnd.h
)
target_include_directories(qv_app_files_page PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_files_page PUBLIC qv_app_files_actions qv_app_files_transfers qv_app_connections_tools
  qv_app_sessions qv_app_kit qv_data_editor qv_data qv_core_api qv_channels qv_l10n Qt6::Widgets QCoro6::Core
  PRIVATE Qt6::Concurrent)
list(APPEND QV_APP_AREA_LIBS qv_app_files_page)
