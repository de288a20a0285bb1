# The phone host form: its state, layout, option rows, security section, settings pages and the
# hooks for the pickers and pages other areas supply.
add_library(qv_mobile_forms_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FormPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormPages.h
  ${CMAKE_CURRENT_LIST_DIR}/HostFormTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostFormTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/HostSettingsPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostSettingsPages.h
  ${CMAKE_CURRENT_LIST_DIR}/OptionRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionRows.h
  ${CMAKE_CURRENT_LIST_DIR}/ServerForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerForm.h
  ${CMAKE_CURRENT_LIST_DIR}/ServerFormLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerFormSecurity.cpp
)
target_include_directories(qv_mobile_forms_host PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_forms_host PUBLIC qv_app_forms_service qv_app_hosts_findings qv_app_hosts_views qv_app_themes qv_mobile_hosts
  qv_mobile_sessions qv_mobile_shell qv_app_sessions qv_data qv_l10n Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_forms_host)
