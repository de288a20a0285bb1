# The side panel beside a tab's terminals with its pages (saved commands, appearance, and the
# pages other areas give it), the new-tab page and the server picker.
add_library(qv_app_workspace_panel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AppearancePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppearancePage.h
  ${CMAKE_CURRENT_LIST_DIR}/NewTabPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NewTabPage.h
  ${CMAKE_CURRENT_LIST_DIR}/ServerPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerPicker.h
  ${CMAKE_CURRENT_LIST_DIR}/TerminalSidePanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalSidePanel.h
)
target_include_directories(qv_app_workspace_panel PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_workspace_panel PUBLIC qv_app_workspace_views qv_app_sessions qv_app_themes qv_app_kit qv_mobile_shell
  qv_terminal_view qv_l10n qv_data Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_workspace_panel)
