# The desktop history pages of commands and connections: the command history page, the history
# picker over a terminal, the focused pane it follows, connection details and the connection log.
add_library(qv_app_connections_history STATIC
  ${CMAKE_CURRENT_LIST_DIR}/history/ConnectionDetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/ConnectionDetails.h
  ${CMAKE_CURRENT_LIST_DIR}/history/FocusedPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/FocusedPane.h
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryPage.h
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryPicker.h
  ${CMAKE_CURRENT_LIST_DIR}/history/RecentConnectionsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/RecentConnectionsPage.h
  ${CMAKE_CURRENT_LIST_DIR}/history/SideHistoryPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/SideHistoryPage.h
)
target_include_directories(qv_app_connections_history PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_connections_history PUBLIC qv_app_connections_tools qv_app_connections_service qv_app_connections_connect qv_app_workspace_tabs qv_app_kit qv_mobile_kit
  qv_app_sessions qv_app_session_services qv_l10n qv_data qv_core_api Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_connections_history)
