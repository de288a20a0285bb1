# The desktop host and group forms in the hosts page's inspector: their shared frame with the
# auto-saver's wiring and save steps, the footer buttons and the system mark.
add_library(qv_app_forms_desk STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DeskForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskForm.h
  ${CMAKE_CURRENT_LIST_DIR}/DeskForms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskForms.h
  ${CMAKE_CURRENT_LIST_DIR}/DeskParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskParts.h
  ${CMAKE_CURRENT_LIST_DIR}/DeskTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeskTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/GroupForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroupForm.h
  ${CMAKE_CURRENT_LIST_DIR}/HostForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostForm.h
)
target_include_directories(qv_app_forms_desk PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_forms_desk PUBLIC qv_app_forms_views qv_app_forms_fields qv_app_forms_edit qv_app_connections_logins
  qv_app_hosts_page qv_app_kit qv_l10n qv_data Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_forms_desk)
