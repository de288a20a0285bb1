# A private link: the kit passes it on as $<LINK_ONLY:…>.
# fault: tiny_kit -> tiny_shell
target_link_libraries(tiny_kit PRIVATE tiny_shell)
