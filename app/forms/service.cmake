# What the desktop and phone forms share, below both shells: the connection fields' labels and
# ports, the form texts and parts, the hidden-settings list, parent choices, wiped text and the
# jump-chain check.
add_library(qv_app_forms_service STATIC
  ${CMAKE_CURRENT_LIST_DIR}/service/ConnectionFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/ConnectionFields.h
  ${CMAKE_CURRENT_LIST_DIR}/service/EditTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/EditTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/service/FormMore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/FormMore.h
  ${CMAKE_CURRENT_LIST_DIR}/service/HostFormParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/HostFormParts.h
  ${CMAKE_CURRENT_LIST_DIR}/service/JumpChain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/JumpChain.h
  ${CMAKE_CURRENT_LIST_DIR}/service/ParentChoices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/ParentChoices.h
  ${CMAKE_CURRENT_LIST_DIR}/service/WipedText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/WipedText.h
)
target_include_directories(qv_app_forms_service PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_forms_service PUBLIC qv_data qv_l10n qv_core_api Qt6::Core QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_forms_service)
