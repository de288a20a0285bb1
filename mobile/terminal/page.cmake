# The phone and tablet terminal page: its routes over the phone shell, its palette, top bar,
# bars and notices, the sign-in stage, and the slots of the pieces built beside it.
add_library(qv_mobile_terminal STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BarKeyNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BarKeyNames.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandsSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandsSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/ComposeField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComposeField.h
  ${CMAKE_CURRENT_LIST_DIR}/HapticFeedback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HapticFeedback.h
  ${CMAKE_CURRENT_LIST_DIR}/KeyBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyBar.h
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardInset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardInset.h
  ${CMAKE_CURRENT_LIST_DIR}/PageBars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageBars.h
  ${CMAKE_CURRENT_LIST_DIR}/PageChrome.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageChrome.h
  ${CMAKE_CURRENT_LIST_DIR}/PageKeepNotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageKeepNotice.h
  ${CMAKE_CURRENT_LIST_DIR}/PageSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageSelection.h
  ${CMAKE_CURRENT_LIST_DIR}/PageSearchBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageSearchBar.h
  ${CMAKE_CURRENT_LIST_DIR}/PagePlace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagePlace.h
  ${CMAKE_CURRENT_LIST_DIR}/StageView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StageView.h
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPage.h
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPageSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPageSlide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPagePoints.h
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPageTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalPageTexts.h
)
target_include_directories(qv_mobile_terminal PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_terminal PUBLIC qv_mobile_terminal_pieces qv_mobile_kit qv_mobile_sessions
  qv_mobile_agents qv_mobile_assistant qv_mobile_connections_connect qv_mobile_forms_host qv_mobile_hosts qv_mobile_shell
  qv_mobile_phone_shell qv_app_sessions qv_app_workspace_tabs qv_app_workspace_panes qv_app_sensitive_views
  qv_app_recordings_service qv_app_files_service qv_mobile_files_sheets qv_app_sensitive qv_terminal_view Qt6::Widgets Qt6::DBus QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_terminal)
