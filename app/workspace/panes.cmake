# A tab's panes: the pane grid with its dividers, headers and drops, the tab view with its panes'
# overlays and their closed banner, the search bar and the notices, and the main window's deck with its tiles.
add_library(qv_app_workspace_panes STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ClosedBanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClosedBanner.h
  ${CMAKE_CURRENT_LIST_DIR}/PaneDrop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaneDrop.h
  ${CMAKE_CURRENT_LIST_DIR}/PaneGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaneGrid.h
  ${CMAKE_CURRENT_LIST_DIR}/PaneIcons.h
  ${CMAKE_CURRENT_LIST_DIR}/PaneNotices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaneNotices.h
  ${CMAKE_CURRENT_LIST_DIR}/PaneTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaneTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/SearchBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchBar.h
  ${CMAKE_CURRENT_LIST_DIR}/SessionDeck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionDeck.h
  ${CMAKE_CURRENT_LIST_DIR}/TabView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabView.h
)
target_include_directories(qv_app_workspace_panes PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_workspace_panes PUBLIC qv_app_workspace_views qv_app_shell_windows qv_app_sessions qv_app_session_services
  qv_app_kit qv_app_snippets_broadcast qv_terminal_view qv_core_api qv_l10n qv_data Qt6::Widgets QCoro6::Core)
# Like the other widget libraries, its files compile in one batch (they parse the same Qt headers).
set_target_properties(qv_app_workspace_panes PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
list(APPEND QV_APP_AREA_LIBS qv_app_workspace_panes)
