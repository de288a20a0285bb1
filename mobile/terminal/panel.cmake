# The phone terminal's panel: its route sliding in from the right, the sheet with its segments, the
# saved commands and appearance pages and the phone looks of the server's files, containers and statistics. Its join (JoinTerminalPanel.cpp) is compiled into the app library.
add_library(qv_mobile_terminal_panel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PanelAppearance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelAppearance.h
  ${CMAKE_CURRENT_LIST_DIR}/PanelPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelPages.h
  ${CMAKE_CURRENT_LIST_DIR}/PanelRoute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelRoute.h
  ${CMAKE_CURRENT_LIST_DIR}/PanelSavedPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelSavedPage.h
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPanel.h
)
target_include_directories(qv_mobile_terminal_panel PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_terminal_panel PUBLIC qv_mobile_terminal qv_mobile_terminal_settings
  qv_mobile_connections_history qv_app_workspace_panel qv_app_connections_service qv_app_themes qv_mobile_kit
  qv_mobile_shell qv_mobile_snippets qv_mobile_files_browse qv_mobile_containers qv_app_stats qv_app_sessions qv_terminal_view Qt6::Widgets
  QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_terminal_panel)
