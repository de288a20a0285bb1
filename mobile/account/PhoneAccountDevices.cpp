#include "mobile/account/PhoneAccountDevices.h"

#include "app/kit/AnyIcon.h"
#include "data/account/AccountErrors.h"
#include "data/account/UntrustedName.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/InfoMark.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile {

namespace {

// clang-format off
constexpr l10n::TextRow deviceRows[] = {
    {"devices", "Devices", "Dispositivos", "Appareils", "Dispositivi"},
    l10n::rowOf("linkADevice", l10n::shared::linkDevice),
    {"add", "Add", "Añadir", "Ajouter", "Aggiungi"},
    {"lastSeen", "Last seen ", "Visto por última vez el ", "Vu pour la dernière fois le ", "Visto l'ultima volta il "},
};
// clang-format on

QString devicesText(const QString &language, const char *key)
{
    static const l10n::TextTable table(deviceRows);
    return table.text(l10n::TextTable::language(language), QString::fromLatin1(key));
}

QString devicesWord(const QString &language) { return devicesText(language, "devices"); }

QString linkWord(const QString &language) { return devicesText(language, "linkADevice"); }

QString addWord(const QString &language) { return devicesText(language, "add"); }

bool phoneKind(uint8_t platform) { return platform == 1 || platform == 2; }

// Material Icons: smartphone and laptop.
constexpr char32_t kPhoneIcon = 0xe32c;
constexpr char32_t kLaptopIcon = 0xe31e;

class DeviceIcon final : public QWidget {
public:
    DeviceIcon(uint8_t platform, const RoleColor &colour) : _platform(platform), _colour(colour)
    {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        kit::AnyIcon::paint(painter, phoneKind(_platform) ? kPhoneIcon : kLaptopIcon, QRectF(rect()),
                            _colour.resolve(this));
    }

private:
    uint8_t _platform;
    RoleColor _colour;
};

// The header's text button: one line, accent, cut with an ellipsis when even "Add" has no room.
class AddDeviceLink final : public PhonePress {
public:
    AddDeviceLink(std::function<void()> onPressed) : PhonePress(QStringLiteral("account-add-device"))
    {
        setHighlight(false);
        setEnabled(bool(onPressed));
        connect(this, &QAbstractButton::clicked, this, [onPressed] {
            if (onPressed) onPressed();
        });
    }
    QSize sizeHint() const override { return {int(PhoneText::measure(text(), Ws::body.sized(15).font())) + 4, 32}; }
    QSize minimumSizeHint() const override { return {24, 32}; }

protected:
    void paintContent(QPainter &painter) override
    {
        const QFont font = Ws::body.sized(15).font();
        painter.setFont(font);
        QColor colour = isEnabled() ? Ws::accent.resolve(this) : Ws::tertiary.resolve(this);
        if (isDown()) colour.setAlphaF(0.5);
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, width()));
    }
};

// "Devices" with its info mark, and the add-device button whose label fits the width.
class DevicesHeader final : public QWidget {
public:
    DevicesHeader(const QString &language, std::function<void()> addDevice) : _language(language)
    {
        // The section's head gives the margins, as it does its own title.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *title = new TextBlock(devicesWord(language), Ws::footnote.sized(13), Ws::secondary, 1, 600);
        row->addWidget(title);
        const l10n::P4 t(language);
        row->addWidget(new InfoMark(t.devicesNote(), true));
        row->addStretch(1);
        _add = new AddDeviceLink(std::move(addDevice));
        _add->setText(linkWord(language));
        row->addWidget(_add, 0);
    }
    QAbstractButton *addButton() const { return _add; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _add->setText(PhoneAccountDevices::addLabel(_language, width()));
        _add->updateGeometry();
    }

private:
    QString _language;
    AddDeviceLink *_add;
};

QCoro::Task<> signOutFlow(QPointer<PhoneAccountDevices> self, QString language, wire::AccountDevice device,
                          std::function<void(std::optional<QString>)> ended)
{
    const l10n::P4 t(language);
    const QString name = account::untrustedName(QString::fromStdString(device.name), 40);
    std::vector<SheetAction> actions(1);
    actions[0].label = t.deviceSignOut();
    actions[0].value = true;
    actions[0].danger = true;
    actions[0].key = QStringLiteral("device-sign-out-confirm");
    auto ask = PhoneDialogs::chooseAction(self, std::move(actions), t.deviceSignOutTitle(name), t.deviceSignOutText());
    const QVariant chosen = co_await ask;
    if (!self || !chosen.toBool()) co_return;
    std::optional<QString> problem;
    try {
        auto task = self->model().signOut(device);
        co_await task;
    } catch (const std::exception &error) {
        problem = account::errorText(language, error);
    }
    if (self) ended(problem);
}

} // namespace

QString PhoneAccountDevices::addLabel(const QString &language, int headerWidth)
{
    if (headerWidth <= 0) return linkWord(language);
    const double room = PhoneText::measure(devicesWord(language), Ws::footnote.sized(13).font()) + 30 + 16 +
        PhoneText::measure(linkWord(language), Ws::body.sized(15).font());
    return room <= headerWidth ? linkWord(language) : addWord(language);
}

QString PhoneAccountDevices::lastSeen(const QString &language, int64_t msSinceEpoch)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    const QLocale locale(language);
    const QString date = locale.toString(
        when.date(), language == QLatin1String("en") ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
    return devicesText(language, "lastSeen") + date + QLatin1Char(' ') +
        locale.toString(when.time(), QStringLiteral("HH:mm"));
}

PhoneAccountDevices::PhoneAccountDevices(QString language, std::function<void()> addDevice,
                                         account::AccountDevices::Ops ops, QWidget *parent)
    : QWidget(parent), _language(std::move(language)), _addDevice(std::move(addDevice)),
      _model(new account::AccountDevices(std::move(ops), this))
{
    setObjectName(QStringLiteral("account-devices"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Each device keeps its row as the list is read again: a row under the finger stays.
    _section = new ModelSections([this](const kit::RowsModel &rows, int at) { return row(rows, at); });
    _section->setHeadView(
        [this](const QString &, const QVariant &) { return new DevicesHeader(_language, _addDevice); },
        [](QWidget *, const QVariant &) { return true; });
    column->addWidget(_section);
    refresh();
    connect(_model, &account::AccountDevices::changed, this, [this] { refresh(); });
    _model->refresh();
}

PhoneAccountDevices::~PhoneAccountDevices() { _model->dispose(); }

void PhoneAccountDevices::askSignOut(const wire::AccountDevice &device)
{
    signOutFlow(this, _language, device, [self = QPointer<PhoneAccountDevices>(this)](std::optional<QString> problem) {
        if (!self) return;
        if (problem) {
            ToastRequest toast;
            toast.text = *problem;
            PhoneToast::show(self, toast);
        }
        Q_EMIT self->signOutEnded();
    });
}

void PhoneAccountDevices::refresh()
{
    const l10n::P4 t(_language);
    ModelSections::Part part;
    part.id = QStringLiteral("devices");
    part.key = QStringLiteral("section");
    // The head view (the title and the add button) is made once and stays.
    part.head = true;
    if (_model->error()) {
        part.footer = t.devicesError();
        part.footerIsError = true;
    }
    const auto &devices = _model->devices();
    if (!devices) part.rows.push_back({QStringLiteral("loading"), QVariant::fromValue(wire::AccountDevice{})});
    else
        for (const wire::AccountDevice &device : *devices)
            part.rows.push_back(
                {QStringLiteral("device-") + QString::fromStdString(device.id), QVariant::fromValue(device)});
    std::vector<ModelSections::Part> parts;
    parts.push_back(std::move(part));
    _section->setSections(std::move(parts));
}

QWidget *PhoneAccountDevices::row(const kit::RowsModel &rows, int at)
{
    if (rows.at(at).id == QLatin1String("loading")) {
        ActionRow::Options spinning;
        spinning.busy = true;
        return new ActionRow(QString(), {}, spinning);
    }
    const l10n::P4 t(_language);
    const wire::AccountDevice device = rows.value<wire::AccountDevice>(at);
    const QString id = QString::fromStdString(device.id);
    Tile::Parts parts;
    parts.leading = new DeviceIcon(device.kind, device.current ? Ws::accent : Ws::secondary);
    const QString name = account::untrustedText(QString::fromStdString(device.name), 60);
    parts.title = new TextBlock(name, Ws::body, Ws::label, 1);
    if (device.current) {
        parts.subtitle = new TextBlock(t.deviceThis(), Ws::footnote.sized(13), Ws::accent, 2);
        parts.key = QStringLiteral("account-device-current");
    } else {
        parts.subtitle = new TextBlock(lastSeen(_language, device.lastSeen), Ws::footnote.sized(13), Ws::secondary, 2);
        parts.trailing = new TextBlock(t.deviceSignOut(), Ws::body, Ws::danger, 1);
        parts.key = QStringLiteral("account-device-") + id;
        parts.onTap = [this, device] { askSignOut(device); };
    }
    // A screen reader names the row by its device, and tells its state and what a tap does.
    const QString said = static_cast<TextBlock *>(parts.subtitle)->text();
    const QString does = device.current ? QString() : t.deviceSignOut();
    auto *tile = new Tile(std::move(parts));
    tile->setAccessibleName(name);
    tile->setAccessibleDescription(does.isEmpty() ? said : said + QStringLiteral(". ") + does);
    return tile;
}

} // namespace mobile
