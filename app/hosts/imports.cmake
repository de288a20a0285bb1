# The core's host imports (OpenSSH configuration, PuTTY, CSV, known_hosts) as the import screens
# of the desktop, the phone and the menu use them.
add_library(qv_app_hosts_imports STATIC
  service/HostImports.cpp
  service/HostImports.h
)
target_include_directories(qv_app_hosts_imports PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_hosts_imports PUBLIC qv_core_api Qt6::Core QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_hosts_imports)
