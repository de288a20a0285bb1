# The phone form pickers, settings pages and group form: the login key, group, system,
# environment and vault pickers, the jump servers, environment variables, proxy and agent pages,
# the theme strip and the phone group form.
add_library(qv_mobile_forms_pages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AgentPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AgentPage.h
  ${CMAKE_CURRENT_LIST_DIR}/ChainPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChainPage.h
  ${CMAKE_CURRENT_LIST_DIR}/EnvPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnvPage.h
  ${CMAKE_CURRENT_LIST_DIR}/FormPickers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormPickers.h
  ${CMAKE_CURRENT_LIST_DIR}/GroupForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroupForm.h
  ${CMAKE_CURRENT_LIST_DIR}/GroupPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroupPicker.h
  ${CMAKE_CURRENT_LIST_DIR}/LoginKeyPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoginKeyPicker.h
  ${CMAKE_CURRENT_LIST_DIR}/PagesJoin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagesJoin.h
  ${CMAKE_CURRENT_LIST_DIR}/PagesKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagesKit.h
  ${CMAKE_CURRENT_LIST_DIR}/PagesTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagesTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/ProxyPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProxyPage.h
  ${CMAKE_CURRENT_LIST_DIR}/ThemeStrip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThemeStrip.h
)
target_include_directories(qv_mobile_forms_pages PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_forms_pages PUBLIC qv_mobile_forms_host qv_app_forms_service qv_app_connections_views qv_app_assistant_views qv_mobile_hosts qv_mobile_kit qv_app_sessions qv_l10n qv_data Qt6::Widgets
  QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_forms_pages)
