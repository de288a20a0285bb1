# The keyboard settings: the group's page in its touch and desktop forms, the key bar editor, the
# custom keys page and the custom key sheet.
add_library(qv_mobile_terminal_keyboard STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CustomKeysPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomKeysPage.h
  ${CMAKE_CURRENT_LIST_DIR}/KeyBarPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyBarPage.h
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardSettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardSettingsPage.h
)
target_include_directories(qv_mobile_terminal_keyboard PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_terminal_keyboard PUBLIC qv_mobile_terminal qv_mobile_kit qv_app_shell_views
  Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_terminal_keyboard)
