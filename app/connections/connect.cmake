# Connecting as the user sees it on the desktop: the connect screen with its sign-in form, the
# protocol prompts, server banners and links. Their join (connect/JoinConnect.cpp), which hands them
# the controller's services, is compiled into the app library with the other joins.
add_library(qv_app_connections_connect STATIC
  ${CMAKE_CURRENT_LIST_DIR}/connect/ConnectScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connect/ConnectScreen.h
  ${CMAKE_CURRENT_LIST_DIR}/connect/ProtocolPrompts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connect/ProtocolPrompts.h
  ${CMAKE_CURRENT_LIST_DIR}/connect/SshLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connect/SshLink.h
  ${CMAKE_CURRENT_LIST_DIR}/connect/SshLinkDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connect/SshLinkDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/connect/ServerBanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connect/ServerBanner.h
)
target_include_directories(qv_app_connections_connect PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_connections_connect PUBLIC qv_app_connections_views qv_app_workspace_panes qv_app_hosts_page qv_app_sessions
  qv_app_kit qv_mobile_kit qv_l10n qv_data Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_connections_connect)
