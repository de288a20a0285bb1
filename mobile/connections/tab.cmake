# The phone Connections tab: its rows, the connection detail page and the day labels (ICU's
# pattern generator, since Qt's locale has no date skeletons).
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::QV_CONNTAB_ICU)
  pkg_check_modules(QV_CONNTAB_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
endif()
add_library(qv_mobile_connections_tab STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionDetailPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionDetailPage.h
  ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionRows.h
  ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionsTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionsTab.h
  ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionsText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab/ConnectionsText.h
)
target_include_directories(qv_mobile_connections_tab PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_connections_tab PUBLIC qv_mobile_terminal qv_mobile_files_browse qv_mobile_snippets qv_mobile_tunnels
  qv_mobile_agents qv_mobile_forms_host qv_mobile_recordings qv_mobile_hosts qv_mobile_kit qv_app_tunnels_service
  qv_app_agents_service qv_app_connections_service qv_app_workspace_views qv_app_sessions qv_tablet qv_l10n Qt6::Widgets QCoro6::Core
  PRIVATE PkgConfig::QV_CONNTAB_ICU)
list(APPEND QV_APP_AREA_LIBS qv_mobile_connections_tab)
