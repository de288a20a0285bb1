# What both shells' terminal pages show of the workspace, below both shells: the side panel's
# texts, pages and views, the appearance pages' theme split, the saved commands page, the closed
# banner's state, the curtain over a connecting pane, the progress report and the core's search
# of a session.
add_library(qv_app_workspace_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/views/ClosedBannerState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/ClosedBannerState.h
  ${CMAKE_CURRENT_LIST_DIR}/views/PaneCurtain.h
  ${CMAKE_CURRENT_LIST_DIR}/views/PanelTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/PanelTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/views/PanelViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/PanelViews.h
  ${CMAKE_CURRENT_LIST_DIR}/views/ProgressReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/ProgressReport.h
  ${CMAKE_CURRENT_LIST_DIR}/views/SavedCommandsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/SavedCommandsPage.h
  ${CMAKE_CURRENT_LIST_DIR}/views/SearchCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/SearchCore.h
  ${CMAKE_CURRENT_LIST_DIR}/views/SidePages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/SidePages.h
  ${CMAKE_CURRENT_LIST_DIR}/views/ThemeSplit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/ThemeSplit.h
)
target_include_directories(qv_app_workspace_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_workspace_views PUBLIC qv_app_sessions qv_app_kit qv_terminal_view qv_l10n qv_data Qt6::Widgets
  QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_workspace_views)
