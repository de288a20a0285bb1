# The transfer queue of an open vault with its conflict question and views, and the desktop
# permissions dialog.
add_library(qv_app_files_transfers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/transfers/ConflictQuestion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfers/ConflictQuestion.h
  ${CMAKE_CURRENT_LIST_DIR}/transfers/TransferCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfers/TransferCenter.h
  ${CMAKE_CURRENT_LIST_DIR}/transfers/TransferViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfers/TransferViews.h
  ${CMAKE_CURRENT_LIST_DIR}/transfers/PermissionsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfers/PermissionsDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/transfers/ViewParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfers/ViewParts.h
)
target_include_directories(qv_app_files_transfers PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_files_transfers PUBLIC qv_data_files qv_app_sessions qv_app_kit qv_l10n qv_data
  qv_core_api Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_files_transfers)
