# A desktop file in the kit's library: the phone, linking the kit, would get it.
# fault: tiny_kit holds app
target_sources(tiny_kit PRIVATE shell/Window.cpp)
