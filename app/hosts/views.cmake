# The hosts' views both shells show, on the kit: the badge beside a telnet host.
add_library(qv_app_hosts_views STATIC
  views/UnencryptedBadge.cpp
  views/UnencryptedBadge.h
)
target_include_directories(qv_app_hosts_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_hosts_views PUBLIC qv_app_kit qv_l10n Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_app_hosts_views)
