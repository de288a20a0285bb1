# The phone and tablet file sheets and what the folder page does with several entries: the
# permissions sheet, the copy-to destination sheet, phone drops and share sheets, picking local
# files, the transfer card, selection, copies, downloads and uploads of the folder page.
add_library(qv_mobile_files_sheets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sheets/CopyToSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheets/CopyToSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/sheets/FilePick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheets/FilePick.h
  ${CMAKE_CURRENT_LIST_DIR}/sheets/PermissionsSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheets/PermissionsSheet.h
  ${CMAKE_CURRENT_LIST_DIR}/sheets/PhoneDrops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheets/PhoneDrops.h
  ${CMAKE_CURRENT_LIST_DIR}/sheets/SelectionOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheets/SelectionOps.h
  ${CMAKE_CURRENT_LIST_DIR}/sheets/SheetsTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheets/SheetsTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/sheets/Spinner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheets/Spinner.h
  ${CMAKE_CURRENT_LIST_DIR}/sheets/TransferCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheets/TransferCard.h
)
target_include_directories(qv_mobile_files_sheets PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_files_sheets PUBLIC qv_mobile_files_browse qv_data_editor qv_data_files qv_app_files_transfers qv_mobile_kit qv_app_kit qv_app_lock qv_channels
  qv_app_connections_tools qv_app_sessions qv_l10n qv_data qv_core_api Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_mobile_files_sheets)
