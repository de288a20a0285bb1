#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace vault {
class Host;
}

namespace forms {

// The serial line of a serial host: this computer's port, remembered per host in the device
// settings (a device path means nothing on another machine), and the line settings, which
// belong to the host. The ports are listed when the control is first shown and on each
// Refresh; nothing is polled.
class SerialFields final : public QWidget {
    Q_OBJECT

public:
    using Port = std::pair<QString, QString>; // path, description (may be empty)

    SerialFields(const QString &language, vault::Host &host, std::function<void()> changed, QWidget *parent = nullptr);

    // The speeds the core library offers; replaceable for tests. A failure gives no speeds.
    static std::function<std::vector<int>()> &serialBaudRates();
    // Puts the core's list of speeds back in place.
    static void resetBaudRates();

    // The ports of the last listing, none while the first one runs.
    const std::optional<std::vector<Port>> &ports() const { return _ports; }
    // Lists the ports again; the control rebuilds when the listing ends, if it still exists.
    void refresh();

Q_SIGNALS:
    // The listing ended and the control shows its result.
    void portsListed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void edit(const std::function<void()> &change);

    QString _language;
    vault::Host &_host;
    std::function<void()> _changed;
    std::optional<std::vector<Port>> _ports;
    bool _listed = false;
    int _listing = 0;
    QVBoxLayout *_column;
};

// The serial fields as the host form places them, keyed "serial-" and the host's id.
SerialFields *serialFields(const QString &language, vault::Host &host, std::function<void()> changed,
                           QWidget *parent = nullptr);

} // namespace forms
