#pragma once

#include <QObject>

namespace app {

// The change signal of one aspect of the open vault's controller (its tabs, its terminal look,
// its audits), held by the narrow service of that aspect so that a screen hears the changes it
// shows and no others.
class Notifier final : public QObject {
    Q_OBJECT

public:
    Notifier() = default;
    ~Notifier() override;

Q_SIGNALS:
    void changed();
};

} // namespace app
