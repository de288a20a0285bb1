# The edit state behind the desktop host and group forms: undo snapshots that keep their secrets in
# wiped memory, the server edit and its join.
add_library(qv_app_forms_edit STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EditJoin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditJoin.h
  ${CMAKE_CURRENT_LIST_DIR}/EditSnapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditSnapshot.h
  ${CMAKE_CURRENT_LIST_DIR}/ServerEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerEdit.h
)
target_include_directories(qv_app_forms_edit PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_forms_edit PUBLIC qv_app_forms_service qv_app_hosts_page qv_data qv_l10n qv_core_api Qt6::Core QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_forms_edit)
