#include "mobile/forms/ProxyPage.h"

#include "app/forms/service/ConnectionFields.h"
#include "data/vault/SshSettings.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <QPointer>

namespace mobile::forms {

namespace {

// The kind's name and, when it has a host, the host and the port in use.
QString summary(const vault::ProxySetting &proxy, const QString &language)
{
    QString out = ::forms::ConnectionFields::proxyKindName(language, proxy.kind);
    const QString host = proxy.host.trimmed();
    if (!host.isEmpty())
        out += QLatin1Char(' ') + host + QLatin1Char(':') +
            QString::number(proxy.port.value_or(ProxyPage::defaultPort(proxy.kind)));
    return out;
}

} // namespace

ProxyPage::ProxyPage(const QString &language, vault::SshSettings &ssh, std::optional<vault::ProxySetting> inherited,
                     std::function<void()> onChanged, QWidget *parent)
    : SettingsPage(PagesTexts(language).t("proxy"), PagesTexts(language).t("back"), parent), _t(language), _ssh(ssh),
      _inherited(std::move(inherited)), _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("proxy-page"));
}

void ProxyPage::set(const std::function<void()> &change, bool haptic, bool structural)
{
    if (haptic) Haptic::select();
    change();
    // A typed field changes nothing else on the page; building it again would take its focus.
    if (structural) rebuild();
    if (_onChanged) _onChanged();
}

void ProxyPage::chooseKind(std::optional<vault::ProxyKind> kind)
{
    set([this, kind] {
        if (!kind) {
            _ssh.proxy.reset();
            return;
        }
        if (!_ssh.proxy) _ssh.proxy = vault::ProxySetting{.kind = vault::ProxyKind::socks5, .remoteDns = true};
        _ssh.proxy->kind = *kind;
    });
}

std::vector<QWidget *> ProxyPage::build()
{
    std::vector<QWidget *> sections;
    QPointer<ProxyPage> self(this);
    const bool groupProxy = _inherited && _inherited->kind != vault::ProxyKind::none;
    // Whether the host has a proxy of its own, and which: two plain values, since g++ 12 at -O2 took
    // an optional's value for possibly uninitialised here.
    const bool hasOwn = bool(_ssh.proxy);
    const vault::ProxyKind own = hasOwn ? _ssh.proxy->kind : vault::ProxyKind::none;
    const auto choose = [self](std::optional<vault::ProxyKind> kind) {
        return [self, kind] {
            if (self) self->chooseKind(kind);
        };
    };
    std::vector<QWidget *> rows;
    rows.push_back(choiceRow(QStringLiteral("proxy-follow"),
                             groupProxy ? _t.fromGroup(summary(*_inherited, _t.language())) : _t.t("directConnection"),
                             !hasOwn, choose(std::nullopt)));
    if (groupProxy)
        rows.push_back(choiceRow(QStringLiteral("proxy-direct"), _t.t("directConnection"),
                                 hasOwn && own == vault::ProxyKind::none, choose(vault::ProxyKind::none)));
    rows.push_back(choiceRow(QStringLiteral("proxy-socks5"), QStringLiteral("SOCKS5"),
                             hasOwn && own == vault::ProxyKind::socks5, choose(vault::ProxyKind::socks5)));
    rows.push_back(choiceRow(QStringLiteral("proxy-http"), QStringLiteral("HTTP CONNECT"),
                             hasOwn && own == vault::ProxyKind::http, choose(vault::ProxyKind::http)));
    const bool fields = hasOwn && own != vault::ProxyKind::none;
    sections.push_back(new Section(rows, {.footer = fields ? QString() : _t.t("proxyFooter")}));
    if (!fields) return sections;

    const vault::ProxySetting &proxy = *_ssh.proxy;
    const auto field = [self](std::function<void(vault::ProxySetting &, const QString &)> store) {
        return [self, store](const QString &text) {
            if (!self || !self->_ssh.proxy) return;
            self->set([&] { store(*self->_ssh.proxy, text); }, false, false);
        };
    };
    std::vector<QWidget *> fieldRows;
    fieldRows.push_back(new FieldRow(_t.t("address"), proxy.host,
                                     field([](vault::ProxySetting &p, const QString &t) { p.host = t.trimmed(); }),
                                     {.placeholder = _t.t("required"),
                                      .keyboard = FieldRow::Keyboard::url,
                                      .monospace = true,
                                      .key = QStringLiteral("proxy-host")}));
    fieldRows.push_back(new FieldRow(
        _t.t("port"), proxy.port ? QString::number(*proxy.port) : QString(),
        field([](vault::ProxySetting &p, const QString &t) { p.port = ::forms::ConnectionFields::portFromText(t); }),
        {.placeholder = QString::number(proxy.port.value_or(defaultPort(proxy.kind))),
         .keyboard = FieldRow::Keyboard::number,
         .key = QStringLiteral("proxy-port")}));
    fieldRows.push_back(new FieldRow(_t.t("user"), proxy.username,
                                     field([](vault::ProxySetting &p, const QString &t) { p.username = t; }),
                                     {.placeholder = _t.t("optional"), .key = QStringLiteral("proxy-user")}));
    fieldRows.push_back(new FieldRow(
        _t.t("password"), proxy.password.value_or(QString()), field([](vault::ProxySetting &p, const QString &t) {
            p.password = t.isEmpty() ? std::nullopt : std::optional<QString>(t);
        }),
        {.placeholder = _t.t("optional"), .secret = true, .key = QStringLiteral("proxy-password")}));
    if (proxy.kind == vault::ProxyKind::socks5) {
        Tile::Parts parts;
        parts.title = new TextBlock(_t.t("proxyDns"), Ws::body, Ws::label, 2);
        parts.trailing = new HapticSwitch(
            proxy.remoteDns,
            [self](bool on) {
                if (!self || !self->_ssh.proxy) return;
                // The switch plays its own selection haptic.
                self->set([&] { self->_ssh.proxy->remoteDns = on; }, false);
            },
            std::nullopt, QStringLiteral("proxy-dns"));
        fieldRows.push_back(new Tile(std::move(parts)));
    }
    sections.push_back(new Section(fieldRows, {.footer = _t.t("proxyFooter")}));
    return sections;
}

} // namespace mobile::forms
