# The session services beside the controller, shared by both shells: kept (tmux) sessions, session
# alerts and keep offers, password prompts, prompt marks and shell integration set-up.
add_library(qv_app_session_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/service/ActiveSessionsModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/AgentReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/AlertTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/KeptText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/PasswordAnswer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/PasswordPrompt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/PasswordPromptWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/PromptMarkTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/PromptTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/SessionAlerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/ShellSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/TmuxCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/TmuxService.cpp
)
target_include_directories(qv_app_session_services PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_session_services PUBLIC qv_data qv_core_api qv_terminal_session qv_terminal_agent qv_l10n
                      qv_app_diagnostics_service Qt6::Gui QCoro6::Core)

# The desktop's session dialogs and cards on the kit: active tmux sessions, history import, the
# keep notice, the password hint, the prompt-mark menu and shell integration.
add_library(qv_app_session_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/views/ActiveSessionsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/HistoryImportDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/KeepNotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/PasswordHintCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/PromptMarkMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/ShellIntegrationDialog.cpp
)
target_include_directories(qv_app_session_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_session_views PUBLIC qv_app_session_services qv_app_kit qv_l10n Qt6::Widgets QCoro6::Core)
