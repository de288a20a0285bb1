# The desktop hosts page: arrangement, list view, selection and inspector, item menus, moves and
# the selection bar.
add_library(qv_app_hosts_page STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DeskTagChip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskTagChip.h
  ${CMAKE_CURRENT_LIST_DIR}/HostArrange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostArrange.h
  ${CMAKE_CURRENT_LIST_DIR}/HostList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostList.h
  ${CMAKE_CURRENT_LIST_DIR}/HostMenus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostMenus.h
  ${CMAKE_CURRENT_LIST_DIR}/HostsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostsPage.h
  ${CMAKE_CURRENT_LIST_DIR}/HostsPageHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostsPageHooks.h
  ${CMAKE_CURRENT_LIST_DIR}/HostsPageTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostsPageTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBar.h
)
target_include_directories(qv_app_hosts_page PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_hosts_page PUBLIC qv_app_hosts_views qv_app_workspace_tabs qv_app_sessions qv_app_kit qv_mobile_shell qv_l10n qv_data qv_data_teams
  Qt6::Widgets Qt6::Network QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_hosts_page)
