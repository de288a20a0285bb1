#pragma once

#include <thread>

namespace core {

// Opens the core library on a thread of its own while the process builds its application and
// window. Mapping and relocating the library and its dependencies is most of what the start-up's
// core step waited for; `Zelvik::init` later opens the same file by the same search and finds it
// loaded (or waits on the loader for this thread to finish). Nothing is checked or initialised
// here: a library that does not open is reported by `Zelvik::init`, as before.
class ZelvikPreload final {
public:
    ZelvikPreload();
    // Waits for the opening: the process must not end while the loader runs the library's
    // initialisers.
    ~ZelvikPreload();
    ZelvikPreload(const ZelvikPreload &) = delete;
    ZelvikPreload &operator=(const ZelvikPreload &) = delete;

private:
    std::thread _opening;
};

} // namespace core
