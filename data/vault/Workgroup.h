#pragma once

#include "data/vault/Models.h"
#include "data/vault/SavedWindow.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vault {

// A saved set of windows, tabs and panes that open together.
class Workgroup final {
public:
    QString id = Models::newId();
    QString label;
    std::vector<SavedWindow> windows;
    std::optional<QDateTime> trashedAt;

    // The host ids of every pane of every tab of every window, in order, repeats kept.
    QStringList hostIds() const;
    // A value that is not a list gives no windows; unreadable windows are dropped.
    static std::vector<SavedWindow> windowsFromJson(const Json &value);
};

} // namespace vault
