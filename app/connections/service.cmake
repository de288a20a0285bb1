# What both shells' connection screens share below their widgets: the connect failure texts, the
# history screens' texts and the actions on one history entry, the nearby scan and its texts.
add_library(qv_app_connections_service STATIC
  ${CMAKE_CURRENT_LIST_DIR}/service/ConnectTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/ConnectTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/service/HistoryActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/HistoryActions.h
  ${CMAKE_CURRENT_LIST_DIR}/service/HistoryTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/HistoryTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/service/LoginsTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/LoginsTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/service/NearbyDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/NearbyDevice.h
  ${CMAKE_CURRENT_LIST_DIR}/service/NearbySearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/NearbySearch.h
)
target_include_directories(qv_app_connections_service PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_connections_service PUBLIC qv_app_connections_tools qv_app_sessions qv_channels qv_l10n qv_data qv_core_api
  Qt6::Core QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_connections_service)
