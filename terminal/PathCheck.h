#pragma once

#include <QString>

#include <optional>
#include <vector>

// What a suggested command line needs to exist on the server before it is offered: for every
// path the line's file commands name, the folder to look in and the entry to find there. Pure
// functions; the completion model compares the answer with its folder listings.
namespace terminal::path_check {

struct Check {
    bool dir = false; // the entry must be a folder
    QString folder;   // "/usr/local/" or "~/src/app/"; "/" and "~/" alone for root and home
    QString name;

    bool operator==(const Check &) const = default;
};

// The checks in order; an empty list when the line is not complete (an open quote); nothing
// when the line names a path that cannot exist or cannot be placed (a relative path with no
// known current folder, a climb above the home folder). current is "/…" or "~/…", or none.
std::optional<std::vector<Check>> pathChecks(const QString &line, std::optional<QString> current);

} // namespace terminal::path_check
