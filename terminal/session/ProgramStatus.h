#pragma once

#include <QString>

#include <optional>

namespace terminal {

// The status a program in the terminal reports about itself (a coding agent working, waiting,
// done); session alerts read it.
struct ProgramStatus {
    QString state;
    std::optional<QString> kind;
    std::optional<QString> app;
    std::optional<QString> title;
    std::optional<QString> msg;
    std::optional<int> progress;

    bool operator==(const ProgramStatus &) const = default;
};

} // namespace terminal
