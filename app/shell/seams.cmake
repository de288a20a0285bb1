# How the desktop's areas and the phone's reach each other without linking each other: the
# extension points and registries that both shells fill and read, below either shell.
add_library(qv_app_shell_seams STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/seams/ShellSeams.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/seams/ShellSeams.h
)
target_include_directories(qv_app_shell_seams PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_shell_seams PUBLIC qv_app_kit qv_app_sessions Qt6::Widgets QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_shell_seams)
