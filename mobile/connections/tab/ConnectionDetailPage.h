#pragma once

// One entry of the connection history in full: what was connected, when, for how long, how it
// ended, whether it was recorded; connecting again and, for a quick connection, saving the
// address as a server. Pushed by a recent row of the phone Connections tab.

#include "mobile/connections/tab/ConnectionRows.h"

#include <QWidget>

namespace mobile::conntab {

// Key "connection-detail"; rows "detail-server", "detail-started", "detail-duration",
// "detail-result", "detail-recording"; actions "detail-connect", "detail-save-server".
class ConnectionDetailPage final : public QWidget {
    Q_OBJECT

public:
    ConnectionDetailPage(TabServices services, ConnectionEntry entry, QWidget *parent = nullptr);
    const ConnectionEntry &entry() const { return _entry; }
    // Opens the server form for the quick entry's host as a new server.
    void saveAsServer();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TabServices _services;
    ConnectionEntry _entry;
};

} // namespace mobile::conntab
