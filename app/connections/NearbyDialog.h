#pragma once

#include "app/connections/service/NearbySearch.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace kit {
class ButtonFrame;
}

namespace connections {

// The content of the desktop dialog that lists the SSH services found on the local network. It
// scans when it opens; a row closes the dialog with its device.
class NearbyDialog final : public QWidget {
    Q_OBJECT

public:
    using Scanner = Nearby::Scanner;

    NearbyDialog(const QString &language, Scanner scanner, QWidget *parent = nullptr);

    // What it shows: a scan running or the devices found.
    NearbySearch &search() const { return *_search; }

Q_SIGNALS:
    void picked(const connections::NearbyDevice &device);

private:
    void refresh();

    QString _language;
    NearbySearch *_search;
    QVBoxLayout *_body;
    QWidget *_content = nullptr;
    kit::ButtonFrame *_again = nullptr;

    friend QCoro::Task<std::optional<NearbyDevice>> pickNearbyMac(QWidget *context);
};

// Opens the dialog over the context's window; the picked device, or none when cancelled.
QCoro::Task<std::optional<NearbyDevice>> pickNearbyMac(QWidget *context);

} // namespace connections
