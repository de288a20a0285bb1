#include "app/snippets/tunnels/TunnelInspector.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/snippets/tunnels/TunnelManager.h"
#include "app/snippets/tunnels/TunnelTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace snippets {

namespace {

QString portText(int port) { return port == 0 ? QString() : QString::number(port); }

// A blank text is 0; otherwise a whole number from 1 to 65535, or none.
std::optional<int> portOf(const QString &text)
{
    if (!vault::Drafts::validPortText(text)) return std::nullopt;
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? 0 : trimmed.toInt();
}

bool inRange(const QString &text)
{
    const auto port = portOf(text);
    return port && *port != 0;
}

QWidget *section(const QString &title, const std::vector<QWidget *> &children)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new kit::HeaderText(title));
    for (QWidget *child : children) column->addWidget(child);
    return box;
}

QWidget *rowOf(const std::vector<std::pair<QWidget *, int>> &cells)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (const auto &[cell, width] : cells) {
        if (width > 0) cell->setFixedWidth(width);
        line->addWidget(cell, width > 0 ? 0 : 1);
    }
    return row;
}

} // namespace

TunnelInspector::TunnelInspector(app::OpenVault &vault, std::shared_ptr<vault::PortRule> stored, Actions actions,
                                 QWidget *parent)
    : QWidget(parent), _vault(vault), _stored(std::move(stored)), _actions(std::move(actions))
{
    _isNew = !_stored;
    if (_isNew) {
        _stored = std::make_shared<vault::PortRule>();
        if (const auto destination = _vault.data().scopeDestination()) _stored->vaultId = destination->vaultId;
    }
    _draft = std::make_shared<vault::PortRule>(*_stored);
    _bindPortText = portText(_draft->bindPort);
    _destPortText = portText(_draft->destPort);
    setObjectName(QStringLiteral("tunnel-inspector-") + _stored->id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    build();
    column->addWidget(_frame);
}

void TunnelInspector::build()
{
    const TunnelTexts t(_vault.language());
    QPointer<TunnelInspector> self(this);
    kit::Inspector::Params params;
    params.title = _draft->label.isEmpty() ? t.t("newTunnel") : _draft->label;
    const auto &rules = _vault.data().portRules;
    if (!_isNew && _actions.route && std::find(rules.begin(), rules.end(), _stored) != rules.end()) {
        params.subtitle = _actions.route(*_stored);
        params.monoSubtitle = true;
    }
    params.icon = kit::QvGlyph::tunnel;
    params.accent = &kit::T::amber;
    params.dirty = true;
    params.sections = sections();
    params.onClose = [self] {
        if (self && self->_actions.closed) self->_actions.closed();
    };
    params.onCancel = params.onClose;
    params.onSave = [self] {
        if (self && self->save() && self->_actions.closed) self->_actions.closed();
    };
    _frame = new kit::Inspector(params);
}

std::vector<QWidget *> TunnelInspector::sections()
{
    const TunnelTexts t(_vault.language());
    QPointer<TunnelInspector> self(this);
    auto rebuildSections = [self] {
        if (self && self->_frame) self->_frame->setSections(self->sections());
    };
    std::vector<QWidget *> out;

    kit::Field::Options nameOptions;
    nameOptions.label = t.t("name");
    nameOptions.value = _draft->label;
    nameOptions.autofocus = _draft->label.isEmpty();
    auto *name = new kit::Field(nameOptions);
    name->setObjectName(QStringLiteral("tunnel-name"));
    connect(name, &kit::Field::changed, this, [this](const QString &text) {
        _draft->label = text;
        _frame->setTitle(text.isEmpty() ? TunnelTexts(_vault.language()).t("newTunnel") : text);
    });
    const QList<kit::Choice::Option> kinds = {{int(vault::ForwardKind::local), t.t("kindLocal")},
                                              {int(vault::ForwardKind::remote), t.t("kindRemote")},
                                              {int(vault::ForwardKind::dynamic), t.t("kindDynamic")}};
    auto *direction = new kit::Choice(t.t("direction"), int(_draft->kind), kinds,
                                      [this, rebuildSections](const QVariant &v) {
                                          _draft->kind = vault::ForwardKind(v.toInt());
                                          rebuildSections();
                                      });
    direction->setObjectName(QStringLiteral("tunnel-direction"));
    QList<kit::Choice::Option> servers = {{QString(), t.t("chooseServer")}};
    const auto own = _vault.data().host(_draft->hostId);
    for (const auto &host : _vault.data().shownHosts()) {
        const bool offered = !host->address.isEmpty() && host->protocol != vault::HostProtocol::telnet;
        if (offered || host == own) servers.push_back({host->id, host->title(_vault.language())});
    }
    if (own && std::none_of(servers.begin(), servers.end(), [&own](const auto &o) { return o.first == own->id; }))
        servers.push_back({own->id, own->title(_vault.language())});
    auto *server = new kit::Choice(t.t("server"), own ? QVariant(own->id) : QVariant(QString()), servers,
                                   [this](const QVariant &v) {
                                       const QString id = v.toString();
                                       _draft->hostId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
                                   });
    server->setObjectName(QStringLiteral("tunnel-server"));
    std::vector<QWidget *> general = {name, direction, server};
    if (_errorsShown && !own) {
        auto *required = new kit::ElidedText(t.t("required"), font(), &kit::T::danger);
        required->setObjectName(QStringLiteral("tunnel-server-required"));
        general.push_back(required);
    }
    out.push_back(section(t.t("general"), general));

    kit::Field::Options bindOptions;
    bindOptions.label = t.t("address");
    bindOptions.value = _draft->bindAddress;
    bindOptions.monospace = true;
    auto *bind = new kit::Field(bindOptions);
    bind->setObjectName(QStringLiteral("tunnel-bind"));
    kit::Field::Options bindPortOptions;
    bindPortOptions.label = t.t("port");
    bindPortOptions.value = _bindPortText;
    bindPortOptions.monospace = true;
    bindPortOptions.error = _bindPortText.trimmed().isEmpty() || inRange(_bindPortText) ? QString() : t.t("portRange");
    auto *bindPort = new kit::Field(bindPortOptions);
    bindPort->setObjectName(QStringLiteral("tunnel-bind-port"));
    const bool remote = _draft->kind == vault::ForwardKind::remote;
    auto *warning = new kit::ElidedText(t.t(remote ? "openWarningRemote" : "openWarning"), font(), &kit::T::danger);
    warning->setObjectName(QStringLiteral("tunnel-open-warning"));
    warning->setVisible(listensBeyondLoopback(*_draft));
    connect(bind, &kit::Field::changed, this, [this, warning](const QString &text) {
        _draft->bindAddress = text.isEmpty() ? QStringLiteral("127.0.0.1") : text;
        warning->setVisible(listensBeyondLoopback(*_draft));
    });
    connect(bindPort, &kit::Field::changed, this, [this, bindPort](const QString &text) {
        _bindPortText = text;
        if (const auto port = portOf(text)) _draft->bindPort = *port;
        const bool ok = text.trimmed().isEmpty() || inRange(text);
        bindPort->setError(ok ? QString() : TunnelTexts(_vault.language()).t("portRange"));
    });
    out.push_back(section(t.t("listenOn"), {rowOf({{bind, 0}, {bindPort, 92}}), warning}));

    if (_draft->kind != vault::ForwardKind::dynamic) {
        kit::Field::Options destOptions;
        destOptions.label = t.t("address");
        destOptions.value = _draft->destAddress;
        destOptions.monospace = true;
        destOptions.error = _errorsShown && _draft->destAddress.trimmed().isEmpty() ? t.t("required") : QString();
        auto *dest = new kit::Field(destOptions);
        dest->setObjectName(QStringLiteral("tunnel-dest"));
        connect(dest, &kit::Field::changed, this, [this](const QString &text) { _draft->destAddress = text; });
        kit::Field::Options destPortOptions;
        destPortOptions.label = t.t("port");
        destPortOptions.value = _destPortText;
        destPortOptions.monospace = true;
        if (!_destPortText.trimmed().isEmpty() && !inRange(_destPortText)) destPortOptions.error = t.t("portRange");
        else if (_destPortText.trimmed().isEmpty() && _errorsShown) destPortOptions.error = t.t("required");
        auto *destPort = new kit::Field(destPortOptions);
        destPort->setObjectName(QStringLiteral("tunnel-dest-port"));
        connect(destPort, &kit::Field::changed, this, [this, destPort](const QString &text) {
            _destPortText = text;
            if (const auto port = portOf(text)) _draft->destPort = *port;
            const bool bad = !text.trimmed().isEmpty() && !inRange(text);
            destPort->setError(bad ? TunnelTexts(_vault.language()).t("portRange") : QString());
        });
        out.push_back(section(t.t("destination"), {rowOf({{dest, 0}, {destPort, 92}})}));
    }

    if (!_isNew) {
        auto *copy = new kit::FlatButton(t.t("duplicate"), [self] {
            if (self && self->_actions.duplicate) self->_actions.duplicate(self->_stored);
        });
        copy->setObjectName(QStringLiteral("tunnel-duplicate"));
        auto *remove = new kit::FlatButton(
            t.t("removeTitle"),
            [self] {
                if (self && self->_actions.remove) self->_actions.remove(self->_stored);
            },
            kit::FlatButton::tinted(&kit::T::danger));
        remove->setObjectName(QStringLiteral("tunnel-remove"));
        out.push_back(section(t.t("advanced"), {copy, remove}));
    }
    return out;
}

bool TunnelInspector::valid()
{
    if (!_vault.data().host(_draft->hostId)) return false;
    if (!vault::Drafts::validPortText(_bindPortText)) return false;
    if (!_bindPortText.trimmed().isEmpty() && !inRange(_bindPortText)) return false;
    if (_draft->kind == vault::ForwardKind::dynamic) return true;
    return inRange(_destPortText) && !_draft->destAddress.trimmed().isEmpty();
}

bool TunnelInspector::save()
{
    if (!valid()) {
        _errorsShown = true;
        _frame->setSections(sections());
        return false;
    }
    const QString bind = _draft->bindAddress.trimmed();
    _draft->bindAddress = bind.isEmpty() ? QStringLiteral("127.0.0.1") : bind;
    _draft->destAddress = _draft->destAddress.trimmed();
    _draft->bindPort = portOf(_bindPortText).value_or(0);
    if (_draft->kind != vault::ForwardKind::dynamic) _draft->destPort = portOf(_destPortText).value_or(0);
    const QString id = _stored->id;
    const std::optional<QString> vaultId = _stored->vaultId;
    *_stored = *_draft;
    _stored->id = id;
    _stored->vaultId = vaultId;
    auto &rules = _vault.data().portRules;
    if (_isNew) rules.push_back(_stored);
    _isNew = false;
    _errorsShown = false;
    _vault.data().changed(id);
    return true;
}

} // namespace snippets
