# What joins the pieces to the terminal page: the page's overview with its zoom, hand-off and
# tile actions, and the page's session menus.
add_library(qv_mobile_terminal_links STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PageOverview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageOverview.h
  ${CMAKE_CURRENT_LIST_DIR}/SessionMenus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionMenus.h
)
target_include_directories(qv_mobile_terminal_links PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_terminal_links PUBLIC qv_mobile_terminal qv_mobile_terminal_pieces qv_mobile_shell
  qv_mobile_sessions qv_mobile_snippets qv_app_sharing_views qv_app_sharing_service qv_data_sharing qv_app_agents_service qv_app_assistant_service qv_app_connections_tools qv_app_workspace_tabs Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_terminal_links)
