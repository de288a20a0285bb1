#include "app/forms/ProxyFields.h"

#include "app/forms/FieldParts.h"
#include "app/forms/FieldTexts.h"
#include "app/forms/service/ConnectionFields.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/T.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLineEdit>
#include <QVBoxLayout>

namespace forms {

using vault::ProxyKind;

namespace {

int defaultPort(ProxyKind kind) { return kind == ProxyKind::http ? 8080 : 1080; }

bool portOutOfRange(const std::optional<int> &port) { return port && (*port < 1 || *port > 65535); }

} // namespace

QString proxySummary(const QString &language, const std::optional<vault::ProxySetting> &proxy)
{
    if (!proxy || proxy->kind == ProxyKind::none) return FieldTexts(language).t("direct");
    QString text = ConnectionFields::proxyKindName(language, proxy->kind);
    const QString host = proxy->host.trimmed();
    if (!host.isEmpty())
        text += QLatin1Char(' ') + host + QLatin1Char(':') +
            QString::number(proxy->port.value_or(defaultPort(proxy->kind)));
    return text;
}

ProxyFields::ProxyFields(const QString &language, vault::SshSettings &settings,
                         std::optional<vault::ProxySetting> inherited, const QString &keyPrefix,
                         std::function<void()> changed, QWidget *parent)
    : QWidget(parent), _language(language), _settings(settings), _inherited(std::move(inherited)), _prefix(keyPrefix),
      _changed(std::move(changed)), _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(12);
    rebuild();
}

void ProxyFields::rebuild()
{
    clearLater(_column);
    const FieldTexts t(_language);
    const auto &own = _settings.proxy;

    QList<kit::Choice::Option> options;
    options.append({QVariant(), _inherited ? t.fromGroup(proxySummary(_language, _inherited)) : t.t("direct")});
    if (_inherited && _inherited->kind != ProxyKind::none)
        options.append({QVariant(int(ProxyKind::none)), t.t("direct")});
    options.append({QVariant(int(ProxyKind::socks5)), ConnectionFields::proxyKindName(_language, ProxyKind::socks5)});
    options.append({QVariant(int(ProxyKind::http)), ConnectionFields::proxyKindName(_language, ProxyKind::http)});
    const QVariant value = own ? QVariant(int(own->kind)) : QVariant();
    _column->addWidget(keyed(new kit::Choice(
                                 t.t("proxy"), value, options, [this](const QVariant &v) { pickKind(v); }, this),
                             _prefix + QStringLiteral("-proxy")));
    if (!own || own->kind == ProxyKind::none) return;

    kit::Field::Options hostOptions;
    hostOptions.label = t.t("proxyAddress");
    hostOptions.hint = t.t("addressHint");
    hostOptions.value = own->host;
    hostOptions.monospace = true;
    auto *host = keyed(new kit::Field(hostOptions, this), _prefix + QStringLiteral("-proxy-host"));
    connect(host, &kit::Field::changed, this, [this](const QString &text) {
        if (!_settings.proxy) return;
        _settings.proxy->host = text.trimmed();
        refreshErrors();
        if (_changed) _changed();
    });
    kit::Field::Options portOptions;
    portOptions.label = t.t("port");
    portOptions.hint = QString::number(defaultPort(own->kind));
    portOptions.value = own->port ? QString::number(*own->port) : QString();
    portOptions.monospace = true;
    auto *port = keyed(new kit::Field(portOptions, this), _prefix + QStringLiteral("-proxy-port"));
    // 84 wide, or as wide as its error needs, so "From 1 to 65535" is never cut off.
    const int errorWidth = int(std::ceil(QFontMetricsF(kit::T::font(11.5)).horizontalAdvance(t.t("portRange")))) + 12;
    port->setFixedWidth(std::max(84, errorWidth) + 2 * kit::FocusGlow::room);
    port->editor()->setInputMethodHints(port->editor()->inputMethodHints() | Qt::ImhDigitsOnly);
    connect(port, &kit::Field::changed, this, [this](const QString &text) {
        if (!_settings.proxy) return;
        _settings.proxy->port = ConnectionFields::portFromText(text);
        refreshErrors();
        if (_changed) _changed();
    });
    _column->addWidget(sideBySide({host, port}, this));

    kit::Field::Options userOptions;
    userOptions.label = t.t("user");
    userOptions.hint = t.t("optional");
    userOptions.value = own->username;
    auto *user = keyed(new kit::Field(userOptions, this), _prefix + QStringLiteral("-proxy-user"));
    connect(user, &kit::Field::changed, this, [this](const QString &text) {
        if (!_settings.proxy) return;
        _settings.proxy->username = text;
        if (_changed) _changed();
    });
    kit::Field::Options passwordOptions;
    passwordOptions.label = t.t("password");
    passwordOptions.hint = t.t("optional");
    passwordOptions.value = own->password.value_or(QString());
    passwordOptions.secret = true;
    auto *password = keyed(new kit::Field(passwordOptions, this), _prefix + QStringLiteral("-proxy-password"));
    connect(password, &kit::Field::changed, this, [this](const QString &text) {
        if (!_settings.proxy) return;
        _settings.proxy->password = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        if (_changed) _changed();
    });
    _column->addWidget(sideBySide({user, password}, this));

    if (own->kind == ProxyKind::socks5) {
        const QList<kit::Choice::Option> dnsOptions{{QVariant(true), t.onOff(true)}, {QVariant(false), t.onOff(false)}};
        _column->addWidget(keyed(new kit::Choice(
                                     t.t("remoteDns"), QVariant(own->remoteDns), dnsOptions,
                                     [this](const QVariant &v) {
                                         if (!_settings.proxy) return;
                                         _settings.proxy->remoteDns = v.toBool();
                                         if (_changed) _changed();
                                     },
                                     this),
                                 _prefix + QStringLiteral("-proxy-dns")));
    }
    _column->addWidget(keyed(note(t.t("proxyNote"), std::nullopt, this), _prefix + QStringLiteral("-proxy-note")));
    refreshErrors();
}

void ProxyFields::refreshErrors()
{
    const FieldTexts t(_language);
    const auto &own = _settings.proxy;
    if (!own) return;
    if (auto *host = findChild<kit::Field *>(_prefix + QStringLiteral("-proxy-host")))
        host->setError(own->host.trimmed().isEmpty() ? t.t("required") : QString());
    if (auto *port = findChild<kit::Field *>(_prefix + QStringLiteral("-proxy-port")))
        port->setError(portOutOfRange(own->port) ? t.t("portRange") : QString());
}

void ProxyFields::pickKind(const QVariant &value)
{
    if (!value.isValid()) {
        // Following the group again forgets the own proxy's address, port, user and password.
        _settings.proxy.reset();
    } else {
        vault::ProxySetting proxy = _settings.proxy.value_or(vault::ProxySetting{});
        if (!_settings.proxy) {
            proxy = vault::ProxySetting{};
            proxy.remoteDns = true;
        }
        proxy.kind = static_cast<ProxyKind>(value.toInt());
        _settings.proxy = proxy;
    }
    rebuild();
    if (_changed) _changed();
}

ProxyFields *proxyFields(const QString &language, vault::SshSettings &settings,
                         const std::optional<vault::ProxySetting> &inherited, const QString &keyPrefix,
                         const QString &entryId, std::function<void()> changed, QWidget *parent)
{
    return keyed(new ProxyFields(language, settings, inherited, keyPrefix, std::move(changed), parent),
                 QStringLiteral("proxy-") + entryId);
}

} // namespace forms
