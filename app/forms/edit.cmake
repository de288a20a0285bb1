# The edit state behind the desktop host and group forms and the helpers the desktop and phone
# forms share: connection field labels and ports, the form parts, the hidden-settings list, parent
# choices, undo snapshots that keep their secrets in wiped memory, and the jump-chain check.
add_library(qv_app_forms_edit STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionFields.h
  ${CMAKE_CURRENT_LIST_DIR}/EditJoin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditJoin.h
  ${CMAKE_CURRENT_LIST_DIR}/EditSnapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditSnapshot.h
  ${CMAKE_CURRENT_LIST_DIR}/EditTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/FormMore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormMore.h
  ${CMAKE_CURRENT_LIST_DIR}/HostFormParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostFormParts.h
  ${CMAKE_CURRENT_LIST_DIR}/JumpChain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JumpChain.h
  ${CMAKE_CURRENT_LIST_DIR}/ParentChoices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParentChoices.h
  ${CMAKE_CURRENT_LIST_DIR}/ServerEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerEdit.h
  ${CMAKE_CURRENT_LIST_DIR}/WipedText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WipedText.h
)
target_include_directories(qv_app_forms_edit PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_forms_edit PUBLIC qv_app_hosts_page qv_data qv_l10n qv_core_api Qt6::Core QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_forms_edit)
