# What both shells' forms show on the kit: the "more" bar that folds a long form's less common
# settings.
add_library(qv_app_forms_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/views/FormMoreBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/FormMoreBar.h
)
target_include_directories(qv_app_forms_views PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_app_forms_views PUBLIC qv_app_kit qv_l10n Qt6::Widgets)
list(APPEND QV_APP_AREA_LIBS qv_app_forms_views)
