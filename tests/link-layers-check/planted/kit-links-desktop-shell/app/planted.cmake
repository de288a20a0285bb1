# A private link: only the kit's own link list names it plainly.
# fault: tiny_kit -> tiny_shell
target_link_libraries(tiny_kit PRIVATE tiny_shell)
