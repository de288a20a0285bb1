#pragma once

#include <QString>

namespace assist {

// One example of the built-in example pages.
struct TldrExample {
    QString page;
    QString platform;
    QString language;
    QString description;
    QString command;

    QString text() const { return page + QLatin1Char('/') + platform + QStringLiteral(": ") + command; }
    bool operator==(const TldrExample &) const = default;
};

} // namespace assist
