# The code view: the text of an open file with its colouring (a syntax highlighter without block
# state), find marks, the gutter of line numbers and the editor's keys. The phone page hosts it too.
add_library(qv_app_editor_code STATIC
  ${CMAKE_CURRENT_LIST_DIR}/code/CodeColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code/CodeColors.h
  ${CMAKE_CURRENT_LIST_DIR}/code/CodeController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code/CodeController.h
  ${CMAKE_CURRENT_LIST_DIR}/code/CodeEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code/CodeEditor.h
  ${CMAKE_CURRENT_LIST_DIR}/code/CodeLineLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code/CodeLineLayout.h
)
target_include_directories(qv_app_editor_code PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_editor_code PUBLIC qv_data_editor qv_app_kit Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_app_editor_code)
