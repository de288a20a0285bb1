# How a server audit's findings read (titles, explanations, their order, the server's own text as
# shown), below both shells: the desktop's audit dialog and the phone's host form show them.
add_library(qv_app_hosts_findings STATIC
  service/AuditFindings.cpp
  service/AuditFindings.h
)
target_include_directories(qv_app_hosts_findings PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_hosts_findings PUBLIC qv_data qv_data_agents qv_core_api Qt6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_hosts_findings)
