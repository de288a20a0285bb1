# The desktop form field builders: connection fields by protocol, proxy, serial line,
# environment variables, the jump-server chain, and the theme and start-up choices.
add_library(qv_app_forms_fields STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ChainEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChainEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionBuilders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionBuilders.h
  ${CMAKE_CURRENT_LIST_DIR}/EnvEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnvEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/FieldParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldParts.h
  ${CMAKE_CURRENT_LIST_DIR}/FieldTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/ProxyFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProxyFields.h
  ${CMAKE_CURRENT_LIST_DIR}/SerialFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialFields.h
  ${CMAKE_CURRENT_LIST_DIR}/ThemeChoices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThemeChoices.h
)
target_include_directories(qv_app_forms_fields PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_forms_fields PUBLIC qv_app_forms_edit qv_app_sessions qv_app_kit qv_l10n qv_data
  Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_forms_fields)
