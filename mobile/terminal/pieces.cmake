# The pieces of the phone terminal page: the closed banner, the session overview with its tiles and
# bar, typing to several sessions, the
# session dock, the pane strip, and the colours the dock, the overview and the banner share.
add_library(qv_mobile_terminal_pieces STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DockColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DockColors.h
  ${CMAKE_CURRENT_LIST_DIR}/OverviewBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OverviewBar.h
  ${CMAKE_CURRENT_LIST_DIR}/OverviewTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OverviewTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/OverviewTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OverviewTile.h
  ${CMAKE_CURRENT_LIST_DIR}/PaneStrip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaneStrip.h
  ${CMAKE_CURRENT_LIST_DIR}/PhoneClosedBanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneClosedBanner.h
  ${CMAKE_CURRENT_LIST_DIR}/SessionDock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionDock.h
  ${CMAKE_CURRENT_LIST_DIR}/SessionOverview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionOverview.h
  ${CMAKE_CURRENT_LIST_DIR}/SeveralTyping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeveralTyping.h
)
target_include_directories(qv_mobile_terminal_pieces PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_terminal_pieces PUBLIC qv_mobile_kit qv_app_workspace_panes qv_app_agents_views
  qv_app_assistant_views qv_app_sessions Qt6::Widgets QCoro6::Core)
set_target_properties(qv_mobile_terminal_pieces PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
list(APPEND QV_APP_AREA_LIBS qv_mobile_terminal_pieces)
