# The settings pieces both shells show (views/): a settings group's page and rows, the platform's
# key names, the maker's site and the shortcut list.
set(QV_MAKER_SITE_HOST "quorvane.com" CACHE STRING "The maker's site: download pages of update answers must be on it")
add_library(qv_app_shell_views STATIC
  views/SettingsGroupPage.cpp
  views/SettingsGroupPage.h
  views/SettingsPlatform.cpp
  views/SettingsPlatform.h
  views/ShortcutList.cpp
  views/ShortcutList.h
)
target_include_directories(qv_app_shell_views PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(qv_app_shell_views PRIVATE QV_MAKER_SITE_HOST="${QV_MAKER_SITE_HOST}")
target_link_libraries(qv_app_shell_views PUBLIC qv_mobile_kit qv_app_kit qv_l10n qv_data Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_app_shell_views)

# The settings window with its list and pages (general, security, about) and the update pages
# with the host's updater.
add_library(qv_app_shell_settings STATIC
  AboutSettingsPage.cpp
  GeneralSettingsPage.cpp
  SecuritySettingsPage.cpp
  SettingsRowList.cpp
  SettingsWindow.cpp
  UpdatePages.cpp
)
target_include_directories(qv_app_shell_settings PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_shell_settings PUBLIC qv_app_shell_seams qv_app_connections_tools qv_app_shell_views qv_app_lock_views qv_app_sessions qv_data_diagnostics qv_app_themes qv_tablet qv_mobile_shell qv_mobile_account qv_mobile_kit
  qv_app_kit qv_l10n qv_data qv_channels Qt6::Widgets QCoro6::Core)
qv_unity_build(qv_app_shell_settings 8)
list(APPEND QV_APP_AREA_LIBS qv_app_shell_settings)
