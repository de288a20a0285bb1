#pragma once

#include "app/connections/service/NearbySearch.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace connections {

// The phone's sheet of the SSH services found on the local network: it scans when it opens and
// emits the device a row was tapped for. Its navigation bar comes from the opener, rebuilt with
// the scan-again action (none while a scan runs).
class NearbySheet final : public QWidget {
    Q_OBJECT

public:
    using Scanner = Nearby::Scanner;
    using NavBar = std::function<QWidget *(QWidget *context, std::function<void()> again, bool scanning)>;

    NearbySheet(const QString &language, NavBar navBar, Scanner scanner = {}, QWidget *parent = nullptr);

    // What it shows: a scan running or the devices found.
    NearbySearch &search() const { return *_search; }

Q_SIGNALS:
    void picked(const connections::NearbyDevice &device);

private:
    void refresh();

    QString _language;
    NavBar _navBar;
    NearbySearch *_search;
    QVBoxLayout *_column;
    QWidget *_bar = nullptr;
    QWidget *_body = nullptr;
};

} // namespace connections
