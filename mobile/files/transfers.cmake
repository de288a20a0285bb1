# The phone and tablet transfers page over the controller's transfer queue.
add_library(qv_mobile_files_transfers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/transfers/TransfersPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfers/TransfersPage.h
)
target_include_directories(qv_mobile_files_transfers PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_mobile_files_transfers PUBLIC qv_app_files_transfers qv_mobile_kit qv_app_kit qv_l10n
  Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_mobile_files_transfers)
