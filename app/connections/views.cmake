# What the desktop connect screen and the phone connect view both draw: the route, the steps and
# the log of a connecting session, and the curtain over its pane; the phone's nearby sheet.
add_library(qv_app_connections_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/views/BannerText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/BannerText.h
  ${CMAKE_CURRENT_LIST_DIR}/views/ConnectCurtain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/ConnectCurtain.h
  ${CMAKE_CURRENT_LIST_DIR}/views/ConnectParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/ConnectParts.h
  ${CMAKE_CURRENT_LIST_DIR}/views/NearbySheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/NearbySheet.h
)
target_include_directories(qv_app_connections_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_connections_views PUBLIC qv_app_connections_service qv_app_workspace_views qv_app_sessions
  qv_app_kit qv_terminal_session qv_l10n qv_data Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_connections_views)
