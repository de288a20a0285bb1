#pragma once

#include <QObject>

namespace files {

// Says once that a page transfer has ended, for the runner that awaits it.
class TransferEnd final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ended();
};

} // namespace files
