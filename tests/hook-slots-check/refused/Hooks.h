// A declaration of several functions through a pointer: the reader cannot read it and says so.
#pragma once

#include <functional>

struct Hooks {
    std::function<void()> (*table)[2];
};
Hooks &hooks();
