#pragma once

// How many file descriptors this process holds, to catch leaks around a piece of work.

#include <dirent.h>

#include <cstddef>

namespace qv::test {

inline size_t openDescriptors()
{
    size_t count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

} // namespace qv::test
