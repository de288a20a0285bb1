# The desktop editor panel of the SFTP page's editor tabs: the open file, the bar, the find bar
# and go to line, the status line, the save flow's questions, and the history and diff dialogs.
add_library(qv_app_editor_panel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/panel/DeskEditorTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel/DeskEditorTab.h
  ${CMAKE_CURRENT_LIST_DIR}/panel/DiffLinesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel/DiffLinesView.h
  ${CMAKE_CURRENT_LIST_DIR}/panel/EditorPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel/EditorPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/panel/OpenEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel/OpenEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/panel/VersionDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel/VersionDialogs.h
)
target_include_directories(qv_app_editor_panel PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_editor_panel PUBLIC qv_app_editor_code qv_app_files_actions qv_data_editor qv_data_files
  qv_app_kit Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_editor_panel)
