# The session services beside the controller: kept (tmux) sessions, session alerts and keep
# offers, password prompts, shell integration set-up and history import.
add_library(qv_app_session_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/alerts/AgentReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alerts/AlertTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alerts/SessionAlerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prompts/PasswordAnswer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prompts/PasswordPrompt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prompts/PasswordPromptWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prompts/PromptTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell/ShellSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmux/ActiveSessionsModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmux/KeptText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmux/TmuxCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmux/TmuxService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/ActiveSessionsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/HistoryImportDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/KeepNotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/PasswordHintCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/PromptMarkMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/ShellIntegrationDialog.cpp
)
target_include_directories(qv_app_session_services PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_session_services PUBLIC qv_data qv_core_api qv_terminal_session qv_terminal_agent qv_l10n qv_app_kit qv_app_diagnostics_service Qt6::Widgets
                      QCoro6::Core)
