# The branded single sign-on buttons ("Continue with Google").
add_library(qv_app_account_sso STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sso/SsoButtons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sso/SsoButtons.h
)
target_include_directories(qv_app_account_sso PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_account_sso PUBLIC qv_app_kit qv_data_account Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_app_account_sso)
