# The tab strips of the workspace: tab states and sizes, progress marks, the desktop menu that
# every context menu of the desktop uses, the session tabs with their menu and renaming, the main
# window's tab bar and the strip of detached windows.
add_library(qv_app_workspace_tabs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DesktopMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopMenu.h
  ${CMAKE_CURRENT_LIST_DIR}/SessionTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionTab.h
  ${CMAKE_CURRENT_LIST_DIR}/TabBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabBar.h
  ${CMAKE_CURRENT_LIST_DIR}/TabClosing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabClosing.h
  ${CMAKE_CURRENT_LIST_DIR}/TabStates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabStates.h
  ${CMAKE_CURRENT_LIST_DIR}/TabTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabServices.h
  ${CMAKE_CURRENT_LIST_DIR}/TabTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/TabMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabMenuHooks.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowStrip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowStrip.h
)
target_include_directories(qv_app_workspace_tabs PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_workspace_tabs PUBLIC qv_app_workspace_views qv_app_sensitive_views qv_app_shell_windows qv_app_sessions qv_app_session_services
  qv_app_connections_tools qv_app_kit qv_l10n
  Qt6::Widgets QCoro6::Core)
set_target_properties(qv_app_workspace_tabs PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
list(APPEND QV_APP_AREA_LIBS qv_app_workspace_tabs)
