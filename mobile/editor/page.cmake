# The phone and tablet editor page of one remote file: its top bar, find bar, code view, status
# line and key bar over the on-screen keyboard, the save flow's questions as phone alerts, and
# More with the version history.
add_library(qv_mobile_editor_page STATIC
  ${CMAKE_CURRENT_LIST_DIR}/page/EditorKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/EditorKeys.h
  ${CMAKE_CURRENT_LIST_DIR}/page/PhoneEditorPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page/PhoneEditorPage.h
)
target_include_directories(qv_mobile_editor_page PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_editor_page PUBLIC qv_mobile_editor_versions qv_app_editor_code qv_app_files_service
  qv_data_editor qv_data_files qv_mobile_kit qv_data QCoro6::Core Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_mobile_editor_page)
