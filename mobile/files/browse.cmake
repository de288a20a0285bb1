# The phone and tablet file browser: browse sessions, the files pages, folder pages with their
# entry actions, and the folder pane of the tablet split.
add_library(qv_mobile_files_browse STATIC
  ${CMAKE_CURRENT_LIST_DIR}/browse/BrowseJoin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/BrowseJoin.h
  ${CMAKE_CURRENT_LIST_DIR}/browse/BrowseSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/BrowseSession.h
  ${CMAKE_CURRENT_LIST_DIR}/browse/BrowseTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/BrowseTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/browse/FilesPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/FilesPage.h
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderListing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderListing.h
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderPage.h
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderRows.h
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse/FolderPane.h
)
target_include_directories(qv_mobile_files_browse PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_files_browse PUBLIC qv_app_connections_tools qv_mobile_phone_shell qv_tablet
  qv_app_files_transfers qv_mobile_files_transfers qv_mobile_hosts qv_app_files_service qv_data_editor qv_data_files qv_mobile_kit qv_app_sessions qv_l10n
  Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_mobile_files_browse)
