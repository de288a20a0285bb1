# Both are of the shared layer, but the kit's row does not name app/sessions.
# fault: tiny_kit -> tiny_sessions
target_link_libraries(tiny_kit PUBLIC tiny_sessions)
