# The desktop shell: its frame and deck, the rail with the profile menu, the app-wide keys, the
# command palette and the terminal look kept across launches.
add_library(qv_app_shell_frame STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AppShell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppShell.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandPalette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandPalette.h
  ${CMAKE_CURRENT_LIST_DIR}/DesktopAppearance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopAppearance.h
  ${CMAKE_CURRENT_LIST_DIR}/ProfileMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileMenu.h
  ${CMAKE_CURRENT_LIST_DIR}/ShellKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellKeys.h
  ${CMAKE_CURRENT_LIST_DIR}/ShellRail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellRail.h
  ${CMAKE_CURRENT_LIST_DIR}/ShellTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellTexts.h
)
target_include_directories(qv_app_shell_frame PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_shell_frame PUBLIC qv_app_shell_seams qv_app_shell_windows qv_app_sessions qv_app_vaults qv_app_keys qv_app_kit
  qv_mobile_shell qv_channels qv_terminal_view qv_l10n qv_data qv_data_vaults Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_shell_frame)
