# The phone host form: its state, layout, option rows, security section, settings pages and the
# hooks for the pickers and pages other areas supply.
add_library(qv_mobile_forms_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FormPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormPages.h
)
target_include_directories(qv_mobile_forms_host PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_forms_host PUBLIC qv_mobile_hosts qv_mobile_shell qv_app_sessions qv_data
  Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_forms_host)
