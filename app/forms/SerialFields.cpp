#include "app/forms/SerialFields.h"

#include "app/forms/FieldParts.h"
#include "app/forms/FieldTexts.h"
#include "app/forms/service/ConnectionFields.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/HoverBox.h"
#include "data/DevicePrefs.h"
#include "data/vault/Host.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace forms {

using vault::SerialFlow;
using vault::SerialLineEnding;
using vault::SerialParity;

namespace {

QCoro::Task<void> listInto(QPointer<SerialFields> self, std::function<void(std::vector<SerialFields::Port>)> done)
{
    std::vector<SerialFields::Port> ports;
    try {
        auto task = ConnectionFields::listSerialPorts()();
        ports = co_await task;
    } catch (const std::exception &) {
        ports.clear(); // no serial support or a core error: nothing is offered
    }
    if (self) done(std::move(ports));
}

} // namespace

std::function<std::vector<int>()> &SerialFields::serialBaudRates()
{
    static std::function<std::vector<int>()> operation = &ConnectionFields::coreBaudRates;
    return operation;
}

void SerialFields::resetBaudRates() { serialBaudRates() = &ConnectionFields::coreBaudRates; }

SerialFields::SerialFields(const QString &language, vault::Host &host, std::function<void()> changed, QWidget *parent)
    : QWidget(parent), _language(language), _host(host), _changed(std::move(changed)), _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(12);
    rebuild();
}

void SerialFields::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_listed) {
        _listed = true;
        refresh();
    }
}

void SerialFields::refresh()
{
    _listed = true;
    const int listing = ++_listing;
    QPointer<SerialFields> self(this);
    listInto(self, [self, listing](std::vector<Port> ports) {
        // Only the latest listing counts: an earlier one that ends late is dropped.
        if (!self || listing != self->_listing) return;
        self->_ports = std::move(ports);
        self->rebuild();
        Q_EMIT self->portsListed();
    });
}

void SerialFields::edit(const std::function<void()> &change)
{
    change();
    if (_changed) _changed();
    rebuild();
}

void SerialFields::rebuild()
{
    clearLater(_column);
    const FieldTexts t(_language);
    const auto remembered = appdata::DevicePrefs::shared().serialPath(_host.id);
    const auto &serial = _host.serial;

    // The port of this computer, remembered on this device only.
    QList<kit::Choice::Option> portOptions{{QVariant(), t.t("choosePort")}};
    bool listed = false;
    for (const auto &[path, description] : _ports.value_or(std::vector<Port>{})) {
        portOptions.append(
            {QVariant(path),
             description.isEmpty() ? path : path + QStringLiteral("  (") + description + QLatin1Char(')')});
        listed = listed || (remembered && path == *remembered);
    }
    if (remembered && !remembered->isEmpty() && !listed) portOptions.append({QVariant(*remembered), *remembered});
    const QString hostId = _host.id;
    auto *port = new kit::Choice(
        t.t("serialPort"), remembered ? QVariant(*remembered) : QVariant(), portOptions,
        [this, hostId](const QVariant &v) {
            appdata::DevicePrefs::shared().setSerialPath(
                hostId, v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
            if (_changed) _changed();
            rebuild();
        },
        this);
    keyed(port,
          QStringLiteral("serial-port-%1-%2")
              .arg(_ports ? qsizetype(_ports->size()) : 0)
              .arg(remembered.value_or(QString())));
    auto *refreshButton = keyed(
        new kit::FlatButton(
            t.t("refresh"), [this] { refresh(); }, kit::FlatButton::Options{glyphs::refresh}, this),
        QStringLiteral("serial-refresh"));
    auto *portRow = new QWidget(this);
    auto *portLayout = new QHBoxLayout(portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    portLayout->setSpacing(8);
    portLayout->addWidget(port, 1);
    portLayout->addWidget(refreshButton, 0, Qt::AlignBottom);
    _column->addWidget(portRow);
    if (_ports && _ports->empty())
        _column->addWidget(keyed(warningNote(t.t("noPorts"), this), QStringLiteral("serial-no-ports")));

    // Speeds: the core's list with the host's own speed, once each, low to high.
    std::vector<int> speeds = serialBaudRates()();
    speeds.push_back(serial.baudRate);
    std::sort(speeds.begin(), speeds.end());
    speeds.erase(std::unique(speeds.begin(), speeds.end()), speeds.end());
    QList<kit::Choice::Option> speedOptions;
    for (int speed : speeds) speedOptions.append({QVariant(speed), QString::number(speed)});
    auto *baud = keyed(new kit::Choice(
                           t.t("speed"), QVariant(serial.baudRate), speedOptions,
                           [this](const QVariant &v) { edit([&] { _host.serial.baudRate = v.toInt(); }); }, this),
                       QStringLiteral("serial-baud"));
    QList<kit::Choice::Option> bitsOptions;
    for (int bits : {8, 7, 6, 5}) bitsOptions.append({QVariant(bits), QString::number(bits)});
    auto *dataBits = keyed(new kit::Choice(
                               t.t("dataBits"), QVariant(serial.dataBits), bitsOptions,
                               [this](const QVariant &v) { edit([&] { _host.serial.dataBits = v.toInt(); }); }, this),
                           QStringLiteral("serial-data-bits"));
    _column->addWidget(sideBySide({baud, dataBits}, this));

    const QList<kit::Choice::Option> parityOptions{{QVariant(int(SerialParity::none)), t.t("none")},
                                                   {QVariant(int(SerialParity::odd)), t.t("parityOdd")},
                                                   {QVariant(int(SerialParity::even)), t.t("parityEven")}};
    auto *parity = keyed(
        new kit::Choice(
            t.t("parity"), QVariant(int(serial.parity)), parityOptions,
            [this](const QVariant &v) { edit([&] { _host.serial.parity = static_cast<SerialParity>(v.toInt()); }); },
            this),
        QStringLiteral("serial-parity"));
    const QList<kit::Choice::Option> stopOptions{{QVariant(1), QStringLiteral("1")},
                                                 {QVariant(2), QStringLiteral("2")}};
    auto *stopBits = keyed(new kit::Choice(
                               t.t("stopBits"), QVariant(serial.stopBits), stopOptions,
                               [this](const QVariant &v) { edit([&] { _host.serial.stopBits = v.toInt(); }); }, this),
                           QStringLiteral("serial-stop-bits"));
    _column->addWidget(sideBySide({parity, stopBits}, this));

    const QList<kit::Choice::Option> flowOptions{{QVariant(int(SerialFlow::none)), t.t("none")},
                                                 {QVariant(int(SerialFlow::software)), QStringLiteral("XON/XOFF")},
                                                 {QVariant(int(SerialFlow::hardware)), QStringLiteral("RTS/CTS")}};
    auto *flow = keyed(
        new kit::Choice(
            t.t("flowControl"), QVariant(int(serial.flowControl)), flowOptions,
            [this](const QVariant &v) { edit([&] { _host.serial.flowControl = static_cast<SerialFlow>(v.toInt()); }); },
            this),
        QStringLiteral("serial-flow"));
    const QList<kit::Choice::Option> endingOptions{{QVariant(int(SerialLineEnding::cr)), QStringLiteral("CR")},
                                                   {QVariant(int(SerialLineEnding::lf)), QStringLiteral("LF")},
                                                   {QVariant(int(SerialLineEnding::crlf)), QStringLiteral("CR+LF")}};
    auto *ending = keyed(new kit::Choice(
                             t.t("enterSends"), QVariant(int(serial.lineEnding)), endingOptions,
                             [this](const QVariant &v) {
                                 edit([&] { _host.serial.lineEnding = static_cast<SerialLineEnding>(v.toInt()); });
                             },
                             this),
                         QStringLiteral("serial-line-ending"));
    _column->addWidget(sideBySide({flow, ending}, this));

    const QList<kit::Choice::Option> echoOptions{{QVariant(false), t.onOff(false)}, {QVariant(true), t.onOff(true)}};
    _column->addWidget(
        keyed(new kit::Choice(
                  t.t("localEcho"), QVariant(serial.localEcho), echoOptions,
                  [this](const QVariant &v) { edit([&] { _host.serial.localEcho = v.toBool(); }); }, this),
              QStringLiteral("serial-local-echo")));
    _column->addWidget(keyed(note(t.t("serialNote"), std::nullopt, this), QStringLiteral("serial-note")));
}

SerialFields *serialFields(const QString &language, vault::Host &host, std::function<void()> changed, QWidget *parent)
{
    return keyed(new SerialFields(language, host, std::move(changed), parent), QStringLiteral("serial-") + host.id);
}

} // namespace forms
