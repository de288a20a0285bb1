# Start-up, the root and its gates: the entry point's order, the vault location and opening flows,
# the lock and first-open screen, the launch splash and welcome motion, the after-open and
# app-lock gates around the shell.
add_library(qv_app_shell_root STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/AfterOpenGate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FirstLaunchMotion.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LaunchSplash.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Root.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PhoneLock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/RootGates.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/RootTexts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/RootTypes.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SecretKeyFlow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StartUp.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StartWait.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/VaultChecks.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/VaultLocation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WindowPresence.cpp
)
target_include_directories(qv_app_shell_root PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_shell_root PUBLIC qv_app_shell_seams qv_app_lock_views qv_app_enrolment_views qv_app_sessions qv_data_diagnostics qv_app_lock qv_app_vaults qv_app_themes
  qv_app_kit qv_app_diagnostics qv_data qv_data_containers qv_data_enrolment qv_mobile_enrolment qv_mobile_shell qv_l10n qv_core_api
  qv_channels Qt6::Widgets QCoro6::Core)
# The launch icon, compiled in as ":/assets/logo-1024.png".
qt_add_resources(qv_app_shell_root qv_app_shell_root_assets
  PREFIX "/"
  BASE ${CMAKE_SOURCE_DIR}
  FILES ${CMAKE_SOURCE_DIR}/assets/logo-1024.png
)
list(APPEND QV_APP_AREA_LIBS qv_app_shell_root)
