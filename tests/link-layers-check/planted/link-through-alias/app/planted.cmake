# fault: tiny_sessions -> tiny_shell
target_link_libraries(tiny_sessions PUBLIC Tiny::shell)
