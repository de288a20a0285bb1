# The phone's command history page and the history page of the phone terminal panel.
add_library(qv_mobile_connections_history STATIC
  ${CMAKE_CURRENT_LIST_DIR}/history/PhoneHistoryPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/PhoneHistoryPage.h
  ${CMAKE_CURRENT_LIST_DIR}/history/PanelHistoryPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/PanelHistoryPage.h
)
target_include_directories(qv_mobile_connections_history PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_connections_history PUBLIC qv_app_connections_service qv_mobile_hosts qv_mobile_kit Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_mobile_connections_history)
