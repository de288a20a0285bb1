#include "app/tunnels/TunnelInspector.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/tunnels/service/TunnelManager.h"
#include "app/tunnels/service/TunnelTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tunnels {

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

TunnelEdit::TunnelEdit(vault::AppData &data, std::unique_ptr<vault::EntryEdit<vault::PortRule>> edit)
    : _data(data), _edit(std::move(edit))
{
    bindPortText = portText(working()->bindPort);
    destPortText = portText(working()->destPort);
}

bool TunnelEdit::portTextsDiffer() const
{
    return bindPortText != portText(original()->bindPort) || destPortText != portText(original()->destPort);
}

void TunnelEdit::save()
{
    _edit->save();
    errorsShown = false;
    bindPortText = portText(original()->bindPort);
    destPortText = portText(original()->destPort);
    _data.changed(original()->id);
}

void TunnelEdit::putBack(const std::any &value)
{
    const auto *held = std::any_cast<std::shared_ptr<vault::PortRule>>(&value);
    if (!held || !*held) return;
    _edit->putBack(**held);
    bindPortText = portText(working()->bindPort);
    destPortText = portText(working()->destPort);
}

bool tunnelEntryValid(const vault::AppData &data, TunnelEdit &edit)
{
    vault::PortRule &draft = *edit.working();
    if (!data.host(draft.hostId)) return false;
    if (!edit.bindPortText.trimmed().isEmpty() && !inRange(edit.bindPortText)) return false;
    const bool dynamic = draft.kind == vault::ForwardKind::dynamic;
    if (!dynamic && !inRange(edit.destPortText)) return false;
    if (!dynamic && draft.destAddress.trimmed().isEmpty()) return false;
    const QString bind = draft.bindAddress.trimmed();
    draft.bindAddress = bind.isEmpty() ? QStringLiteral("127.0.0.1") : bind;
    draft.destAddress = draft.destAddress.trimmed();
    draft.bindPort = portOf(edit.bindPortText).value_or(0);
    if (!dynamic) draft.destPort = portOf(edit.destPortText).value_or(0);
    return true;
}

QString tunnelBindError(const TunnelEdit &edit, const QString &language)
{
    const QString &text = edit.bindPortText;
    return text.trimmed().isEmpty() || inRange(text) ? QString() : TunnelTexts(language).t("portRange");
}

QString tunnelDestError(const TunnelEdit &edit, bool reportMissing, const QString &language)
{
    if (edit.working()->kind == vault::ForwardKind::dynamic) return {};
    const QString &text = edit.destPortText;
    const TunnelTexts t(language);
    if (!text.trimmed().isEmpty() && !inRange(text)) return t.t("portRange");
    if (text.trimmed().isEmpty() && reportMissing) return t.t("required");
    return {};
}

TunnelInspector::TunnelInspector(app::OpenVault &vault, std::shared_ptr<TunnelEdit> edit, kit::EntryEditing *editing,
                                 Actions actions, QWidget *parent)
    : QWidget(parent), _vault(vault), _edit(std::move(edit)), _editing(editing), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("tunnel-inspector-") + stored()->id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    build();
    column->addWidget(_frame);
}

void TunnelInspector::build()
{
    const TunnelTexts t(_vault.language());
    kit::Inspector::Params params;
    params.title = draft().label.isEmpty() ? t.t("newTunnel") : draft().label;
    const auto &rules = _vault.data().portRules;
    if (!isNew() && _actions.route && std::find(rules.begin(), rules.end(), stored()) != rules.end()) {
        params.subtitle = _actions.route(*stored());
        params.monoSubtitle = true;
    }
    params.icon = char32_t(0xe8d4); // swap_horiz
    params.accent = &kit::T::amber;
    params.dirty = _edit->canSave();
    params.sections = sections();
    kit::EntryEditing *editing = _editing;
    params.onClose = [editing] { editing->closeEntry(); };
    params.onCancel = [editing] { editing->cancelEntry(); };
    params.onSave = [editing] { editing->saveEntry(); };
    params.saver = editing->entryAutoSave(_edit.get());
    _frame = new kit::Inspector(params);
}

bool TunnelInspector::save() { return _editing->saveEntry(); }

void TunnelInspector::changedValues()
{
    _builtPrint = _edit->printValue();
    _frame->setDirty(_edit->canSave());
    _frame->refresh();
}

void TunnelInspector::sync()
{
    if (_edit->errorsShown != _builtWithErrors || _edit->printValue() != _builtPrint) _frame->setSections(sections());
    const TunnelTexts t(_vault.language());
    _frame->setTitle(draft().label.isEmpty() ? t.t("newTunnel") : draft().label);
    const auto &rules = _vault.data().portRules;
    if (!isNew() && _actions.route && std::find(rules.begin(), rules.end(), stored()) != rules.end())
        _frame->setSubtitle(_actions.route(*stored()));
    _frame->setSaver(_editing->entryAutoSave(_edit.get()));
    _frame->setDirty(_edit->canSave());
}

std::vector<QWidget *> TunnelInspector::sections()
{
    const TunnelTexts t(_vault.language());
    QPointer<TunnelInspector> self(this);
    auto rebuildSections = [self] {
        if (self && self->_frame) {
            self->_frame->setSections(self->sections());
            self->changedValues();
        }
    };
    _builtWithErrors = _edit->errorsShown;
    _builtPrint = _edit->printValue();
    const bool errorsShown = _edit->errorsShown;
    vault::PortRule *draft = _edit->working().get();
    TunnelEdit *edit = _edit.get();
    const QString language = _vault.language();
    std::vector<QWidget *> out;

    kit::Field::Options nameOptions;
    nameOptions.label = t.t("name");
    nameOptions.value = draft->label;
    nameOptions.autofocus = draft->label.isEmpty();
    auto *name = new kit::Field(nameOptions);
    name->setObjectName(QStringLiteral("tunnel-name"));
    connect(name, &kit::Field::changed, this, [this, draft, language](const QString &text) {
        draft->label = text;
        _frame->setTitle(text.isEmpty() ? TunnelTexts(language).t("newTunnel") : text);
        changedValues();
    });
    const QList<kit::Choice::Option> kinds = {{int(vault::ForwardKind::local), t.t("kindLocal")},
                                              {int(vault::ForwardKind::remote), t.t("kindRemote")},
                                              {int(vault::ForwardKind::dynamic), t.t("kindDynamic")}};
    auto *direction = new kit::Choice(t.t("direction"), int(draft->kind), kinds,
                                      [draft, rebuildSections](const QVariant &v) {
                                          draft->kind = vault::ForwardKind(v.toInt());
                                          rebuildSections();
                                      });
    direction->setObjectName(QStringLiteral("tunnel-direction"));
    QList<kit::Choice::Option> servers = {{QString(), t.t("chooseServer")}};
    const auto own = _vault.data().host(draft->hostId);
    for (const auto &host : _vault.data().shownHosts()) {
        const bool offered = !host->address.isEmpty() && host->protocol != vault::HostProtocol::telnet;
        if (offered || host == own) servers.push_back({host->id, host->title(_vault.language())});
    }
    if (own && std::none_of(servers.begin(), servers.end(), [&own](const auto &o) { return o.first == own->id; }))
        servers.push_back({own->id, own->title(_vault.language())});
    auto *server = new kit::Choice(t.t("server"), own ? QVariant(own->id) : QVariant(QString()), servers,
                                   [this, draft](const QVariant &v) {
                                       const QString id = v.toString();
                                       draft->hostId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
                                       changedValues();
                                   });
    server->setObjectName(QStringLiteral("tunnel-server"));
    std::vector<QWidget *> general = {name, direction, server};
    if (errorsShown && !own) {
        auto *required = new kit::ElidedText(t.t("required"), font(), &kit::T::danger);
        required->setObjectName(QStringLiteral("tunnel-server-required"));
        general.push_back(required);
    }
    out.push_back(section(t.t("general"), general));

    kit::Field::Options bindOptions;
    bindOptions.label = t.t("address");
    bindOptions.value = draft->bindAddress;
    bindOptions.monospace = true;
    auto *bind = new kit::Field(bindOptions);
    bind->setObjectName(QStringLiteral("tunnel-bind"));
    kit::Field::Options bindPortOptions;
    bindPortOptions.label = t.t("port");
    bindPortOptions.value = edit->bindPortText;
    bindPortOptions.monospace = true;
    bindPortOptions.error = tunnelBindError(*edit, language);
    auto *bindPort = new kit::Field(bindPortOptions);
    bindPort->setObjectName(QStringLiteral("tunnel-bind-port"));
    const bool remote = draft->kind == vault::ForwardKind::remote;
    auto *warning = new kit::ElidedText(t.t(remote ? "openWarningRemote" : "openWarning"), font(), &kit::T::danger);
    warning->setObjectName(QStringLiteral("tunnel-open-warning"));
    warning->setVisible(listensBeyondLoopback(*draft));
    connect(bind, &kit::Field::changed, this, [this, draft, warning](const QString &text) {
        draft->bindAddress = text.isEmpty() ? QStringLiteral("127.0.0.1") : text;
        warning->setVisible(listensBeyondLoopback(*draft));
        changedValues();
    });
    connect(bindPort, &kit::Field::changed, this, [this, edit, draft, bindPort, language](const QString &text) {
        edit->bindPortText = text;
        if (const auto port = portOf(text)) draft->bindPort = *port;
        bindPort->setError(tunnelBindError(*edit, language));
        changedValues();
    });
    out.push_back(section(t.t("listenOn"), {rowOf({{bind, 0}, {bindPort, 92}}), warning}));

    if (draft->kind != vault::ForwardKind::dynamic) {
        kit::Field::Options destOptions;
        destOptions.label = t.t("address");
        destOptions.value = draft->destAddress;
        destOptions.monospace = true;
        destOptions.error = errorsShown && draft->destAddress.trimmed().isEmpty() ? t.t("required") : QString();
        auto *dest = new kit::Field(destOptions);
        dest->setObjectName(QStringLiteral("tunnel-dest"));
        connect(dest, &kit::Field::changed, this, [this, draft](const QString &text) {
            draft->destAddress = text;
            changedValues();
        });
        kit::Field::Options destPortOptions;
        destPortOptions.label = t.t("port");
        destPortOptions.value = edit->destPortText;
        destPortOptions.monospace = true;
        destPortOptions.error = tunnelDestError(*edit, errorsShown, language);
        auto *destPort = new kit::Field(destPortOptions);
        destPort->setObjectName(QStringLiteral("tunnel-dest-port"));
        connect(destPort, &kit::Field::changed, this, [this, edit, draft, destPort, language](const QString &text) {
            edit->destPortText = text;
            if (const auto port = portOf(text)) draft->destPort = *port;
            destPort->setError(tunnelDestError(*edit, edit->errorsShown, language));
            changedValues();
        });
        out.push_back(section(t.t("destination"), {rowOf({{dest, 0}, {destPort, 92}})}));
    }

    if (!isNew()) {
        kit::FlatButton::Options copyOptions;
        copyOptions.icon = kit::AnyIcon::Source(char32_t(0xe14d)); // content_copy
        auto *copy = new kit::FlatButton(
            t.t("duplicate"),
            [self] {
                if (self && self->_actions.duplicate) self->_actions.duplicate(self->stored());
            },
            copyOptions);
        copy->setObjectName(QStringLiteral("tunnel-duplicate"));
        kit::FlatButton::Options removeOptions = kit::FlatButton::tinted(&kit::T::danger);
        removeOptions.icon = kit::AnyIcon::Source(kit::QvGlyph::trash);
        auto *remove = new kit::FlatButton(
            t.t("removeTitle"),
            [self] {
                if (self && self->_actions.remove) self->_actions.remove(self->stored());
            },
            removeOptions);
        remove->setObjectName(QStringLiteral("tunnel-remove"));
        out.push_back(section(t.t("advanced"), {copy, remove}));
    }
    return out;
}

} // namespace tunnels
