# Side connections (files, tunnels, key export), one command run on a server, and this device's
# command history with its predictions and completions.
add_library(qv_app_connections_tools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tools/CommandHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tools/CommandHistory.h
  ${CMAKE_CURRENT_LIST_DIR}/tools/CommandRecording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tools/CommandRecording.h
  ${CMAKE_CURRENT_LIST_DIR}/tools/RunOnServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tools/RunOnServer.h
  ${CMAKE_CURRENT_LIST_DIR}/tools/ToolConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tools/ToolConnection.h
)
target_include_directories(qv_app_connections_tools PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_connections_tools PUBLIC qv_app_sessions qv_data qv_data_files qv_core_api Qt6::Core QCoro6::Core)
list(APPEND QV_APP_AREA_LIBS qv_app_connections_tools)
