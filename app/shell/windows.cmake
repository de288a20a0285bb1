# The command table, the menu bar and the terminal windows beside the main window: the window manager, detached
# windows and their geometry on the host's window channel.
add_library(qv_app_shell_windows STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/Commands.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/DetachedWindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/DetachedWindowView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MenuBar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MenuBarTexts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WindowManager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WindowManagerChannel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WindowManagerGeometry.cpp
)
target_include_directories(qv_app_shell_windows PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_shell_windows PUBLIC qv_app_shell_seams qv_app_lock_views qv_app_hosts_imports qv_app_sessions qv_data_snippets qv_channels qv_l10n Qt6::Widgets QCoro6::Core)
# The command table starts and stops recordings through the tab menu's hooks, which the workspace's
# tab library holds (it links this one back: static libraries may).
target_link_libraries(qv_app_shell_windows PUBLIC qv_app_workspace_tabs)
# Like the other widget libraries, its files compile in one batch (they parse the same Qt headers).
set_target_properties(qv_app_shell_windows PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
list(APPEND QV_APP_AREA_LIBS qv_app_shell_windows)
