# The settings window with its list and pages (general, security, about), the shortcut list,
# and the update pages with the host's updater.
set(QV_MAKER_SITE_HOST "quorvane.com" CACHE STRING "The maker's site: download pages of update answers must be on it")
add_library(qv_app_shell_settings STATIC
  AboutSettingsPage.cpp
  GeneralSettingsPage.cpp
  SecuritySettingsPage.cpp
  SettingsGroupPage.cpp
  SettingsPlatform.cpp
  SettingsRowList.cpp
  SettingsWindow.cpp
  ShortcutList.cpp
  UpdatePages.cpp
)
target_include_directories(qv_app_shell_settings PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(qv_app_shell_settings PRIVATE QV_MAKER_SITE_HOST="${QV_MAKER_SITE_HOST}")
target_link_libraries(qv_app_shell_settings PUBLIC qv_app_lock_views qv_app_sessions qv_data_diagnostics qv_app_themes qv_tablet qv_mobile_shell qv_mobile_account qv_mobile_kit
  qv_app_kit qv_l10n qv_data qv_channels Qt6::Widgets QCoro6::Core)
qv_unity_build(qv_app_shell_settings 8)
list(APPEND QV_APP_AREA_LIBS qv_app_shell_settings)
