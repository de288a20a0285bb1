# The settings groups Terminal and Sessions, shown by the phone's Profile tab, the tablet sheet and
# the desktop settings window, with their controls: the size stepper, the theme strip and the
# font picker. Its join (JoinTermSettings.cpp) is compiled into the app library with the other joins.
add_library(qv_mobile_terminal_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SessionsSettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionsSettingsPage.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsControls.h
  ${CMAKE_CURRENT_LIST_DIR}/TermSettingsTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TermSettingsTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/TerminalSettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalSettingsPage.h
)
target_include_directories(qv_mobile_terminal_settings PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_terminal_settings PUBLIC qv_app_shell_views qv_app_assistant_service qv_app_assistant_views
  qv_app_connections_tools qv_app_themes qv_mobile_editor_versions qv_mobile_kit qv_app_sessions qv_terminal_view
  qv_l10n qv_data Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_terminal_settings)
