# The hosts page's tiles view, connection marks, tag chips and notices, list options, the
# security audit's cell and dialog, and adding and importing hosts. The page itself (page.cmake)
# shows these through its hooks, which TilesJoin fills.
add_library(qv_app_hosts_tiles STATIC
  ConnectionMarks.cpp
  HostTiles.cpp
  ImportHosts.cpp
  ListOptions.cpp
  ServerAuditView.cpp
  TagChips.cpp
  TilesJoin.cpp
  TilesTexts.cpp
)
target_include_directories(qv_app_hosts_tiles PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_hosts_tiles PUBLIC qv_app_hosts_findings qv_app_hosts_views qv_app_hosts_imports qv_app_hosts_page qv_app_sessions qv_app_shell_settings qv_app_kit qv_data qv_data_agents qv_data_teams qv_l10n Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_hosts_tiles)
