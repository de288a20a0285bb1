# The phone's connect view under the curtain of the terminal page, and the server's message above it.
add_library(qv_mobile_connections_connect STATIC
  ${CMAKE_CURRENT_LIST_DIR}/connect/MobileServerBanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connect/MobileServerBanner.h
  ${CMAKE_CURRENT_LIST_DIR}/connect/PhoneConnectView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connect/PhoneConnectView.h
)
target_include_directories(qv_mobile_connections_connect PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_connections_connect PUBLIC qv_app_connections_views qv_mobile_kit Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_mobile_connections_connect)
