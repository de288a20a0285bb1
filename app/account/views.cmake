# The account views both shells show: the branded single sign-on buttons ("Continue with Google")
# and the leaked-password section of the Security settings.
add_library(qv_app_account_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/views/PhoneLeakCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/PhoneLeakCheck.h
  ${CMAKE_CURRENT_LIST_DIR}/views/SsoButtons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/SsoButtons.h
)
target_include_directories(qv_app_account_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_account_views PUBLIC qv_mobile_kit qv_app_kit qv_data_account qv_data qv_l10n Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_app_account_views)
