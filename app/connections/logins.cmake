# The desktop's nearby hosts dialog and repeated sign-ins (finding, naming and linking them, with
# the list and offer dialogs); the scan itself and the texts are the connections' service.
add_library(qv_app_connections_logins STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NearbyDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NearbyDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/RepeatedLogins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepeatedLogins.h
  ${CMAKE_CURRENT_LIST_DIR}/RepeatedSignIns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepeatedSignIns.h
)
target_include_directories(qv_app_connections_logins PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_connections_logins PUBLIC qv_app_connections_service qv_app_sessions qv_app_kit qv_mobile_kit qv_channels qv_l10n qv_data
  Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_connections_logins)
