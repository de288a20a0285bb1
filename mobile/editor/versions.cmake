# The phone editor's version history: the list of kept versions of a file, the version page with
# its differences from the editor's text, the line-difference view they draw with, and the
# settings row that shows and clears the file history.
add_library(qv_mobile_editor_versions STATIC
  ${CMAKE_CURRENT_LIST_DIR}/versions/DiffPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versions/DiffPage.h
  ${CMAKE_CURRENT_LIST_DIR}/versions/DiffView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versions/DiffView.h
  ${CMAKE_CURRENT_LIST_DIR}/versions/FileHistoryClearRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versions/FileHistoryClearRow.h
  ${CMAKE_CURRENT_LIST_DIR}/versions/VersionHistoryPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versions/VersionHistoryPage.h
  ${CMAKE_CURRENT_LIST_DIR}/versions/VersionPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versions/VersionPage.h
)
target_include_directories(qv_mobile_editor_versions PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_editor_versions PUBLIC qv_data_editor qv_mobile_kit qv_data QCoro6::Core Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_mobile_editor_versions)
