# Only in the interface, and from the phone's folder.
# fault: tiny_stats -> tiny_phone_shell
target_link_libraries(tiny_stats INTERFACE tiny_phone_shell)
