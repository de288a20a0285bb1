#pragma once

// Coloured log lines as a build or `ls --color` prints them: 16-colour, 256-colour and true-colour
// SGR around short words, bold, underline, a few wide characters. The emulator benchmark feeds the
// stream directly, the terminal view benchmark cats it through a shell, so both measure one input.

#include <cstddef>
#include <random>
#include <string>

namespace bench {

inline std::string colourfulLog(std::size_t size, const char *lineEnd)
{
    static const char *const kWords[] = {"deploy",
                                         "config",
                                         "src/main.cpp",
                                         "warning",
                                         "node_modules",
                                         "Makefile",
                                         "ok",
                                         "GET /api/v1/items",
                                         "200",
                                         "timeout",
                                         "/var/log/syslog",
                                         "kernel",
                                         "systemd[1]:",
                                         "\xe6\xbc\xa2\xe5\xad\x97",
                                         "\xe2\x9c\x93",
                                         "build",
                                         "linking",
                                         "test",
                                         "PASS",
                                         "FAIL"};
    constexpr int kWordCount = sizeof kWords / sizeof *kWords;
    std::mt19937 rng(42);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string log;
    log.reserve(size + 256);
    for (int line = 0; log.size() < size; ++line) {
        switch (line % 4) {
        case 0:
            log += "\x1b[1;32m[" + std::to_string(line + 1) + "/99999]\x1b[0m ";
            break;
        case 1:
            log += "\x1b[38;5;" + std::to_string(pick(0, 255)) + "m" + std::to_string(rng()) + "\x1b[0m ";
            break;
        case 2:
            log += "\x1b[38;2;" + std::to_string(pick(0, 255)) + ";" + std::to_string(pick(0, 255)) + ";" +
                std::to_string(pick(0, 255)) + "m2024-05-01T12:00:00Z\x1b[0m ";
            break;
        default:
            log += "\x1b[4;35mnote\x1b[24;39m ";
            break;
        }
        const int n = pick(4, 12);
        for (int i = 0; i < n; ++i) {
            if (pick(0, 2) == 0)
                log += std::string("\x1b[") + (pick(0, 1) ? "1;" : "") + "3" + std::to_string(pick(0, 7)) + "m";
            log += kWords[pick(0, kWordCount - 1)];
            log += "\x1b[0m ";
        }
        log += lineEnd;
    }
    return log;
}

} // namespace bench
