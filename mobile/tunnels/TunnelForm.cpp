#include "mobile/tunnels/TunnelForm.h"

#include "app/sessions/OpenVault.h"
#include "app/tunnels/service/TunnelManager.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Host.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/kit/AutoSaveSheetBar.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SheetHolds.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/snippets/PhoneSnippetTexts.h"

#include <QPointer>

#include <any>

namespace mobile::snippets {

namespace {

bool onLoopback(const QString &address)
{
    return address.isEmpty() || address == QLatin1String("127.0.0.1") || address == QLatin1String("localhost") ||
        address == QLatin1String("::1");
}

// The bind port as typed: blank is 0, a whole number that number, anything else -1.
int typedBindPort(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return 0;
    bool ok = false;
    const int n = trimmed.toInt(&ok);
    return ok ? n : -1;
}

int typedDestPort(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

QString phoneKindName(const QString &language, vault::ForwardKind kind)
{
    const PhoneSnippetTexts t(language);
    switch (kind) {
    case vault::ForwardKind::local:
        return t.t("kindLocal");
    case vault::ForwardKind::remote:
        return t.t("kindRemote");
    case vault::ForwardKind::dynamic:
        return t.t("kindDynamic");
    }
    return QString();
}

TunnelForm::TunnelForm(app::OpenVault &vault, ::tunnels::TunnelManager *manager, std::shared_ptr<vault::PortRule> rule,
                       QWidget *parent)
    : SettingsPage(QString(), QString(), parent), FormAutoSaving(this), _vault(vault), _manager(manager),
      _rule(std::move(rule))
{
    setObjectName(QStringLiteral("tunnel-form"));
    if (_rule) {
        vault::Drafts::applyRule(*_rule, _draft);
        _draft.id = _rule->id;
        _draft.vaultId.reset();
        startFormAutoSave([this] { return std::any(vault::Drafts::cloneRule(_draft)); },
                          [this] { return vault::Drafts::printRule(_draft); },
                          [this](const std::any &value) {
                              vault::Drafts::applyRule(*std::any_cast<const std::shared_ptr<vault::PortRule> &>(value),
                                                       _draft);
                          },
                          [this] { return apply(true); });
    }
    _hold = new SheetHold(this);
    hold();
}

TunnelForm::~TunnelForm()
{
    deactivate();
    dispose();
}

void TunnelForm::showEvent(QShowEvent *event)
{
    SettingsPage::showEvent(event);
    _hold->apply();
}

void TunnelForm::hold()
{
    QPointer<TunnelForm> self(this);
    _hold->set(_touched && !autoSaver(), [self](SheetHolds::Answer answer) {
        if (!self) return answer(true);
        [](QCoro::Task<bool> ask, SheetHolds::Answer answer) -> QCoro::Task<void> {
            answer(co_await ask);
        }(forms::ServerForm::confirmDiscard(self, self->_vault.language()), std::move(answer));
    });
    watchForm();
}

void TunnelForm::edit(const std::function<void(vault::PortRule &)> &change)
{
    change(_draft);
    _touched = true;
    hold();
    rebuild();
}

bool TunnelForm::refuse(bool quiet, const QString &title, const QString &text)
{
    _lastRefusal = title + QStringLiteral(": ") + text;
    if (!quiet) PhoneDialogs::showMessage(this, title, text);
    return false;
}

bool TunnelForm::apply(bool quiet)
{
    const PhoneSnippetTexts t(_vault.language());
    vault::AppData &data = _vault.data();
    const bool dynamic = _draft.kind == vault::ForwardKind::dynamic;
    if (_rule || _touched) {
        if (!data.host(_draft.hostId)) return refuse(quiet, t.t("server"), t.t("chooseServer"));
        if (!dynamic && _draft.destAddress.trimmed().isEmpty())
            return refuse(quiet, t.t("destination"), t.t("required"));
        if (_draft.bindPort < 0 || _draft.bindPort > 65535 ||
            (!dynamic && (_draft.destPort < 1 || _draft.destPort > 65535)))
            return refuse(quiet, t.t("port"), t.t("portRange"));
    }
    std::shared_ptr<vault::PortRule> target = _rule;
    const bool isNew = !target;
    if (isNew) {
        target = std::make_shared<vault::PortRule>();
        target->id = _draft.id;
    }
    target->kind = _draft.kind;
    target->label = _draft.label.trimmed();
    target->hostId = _draft.hostId;
    const QString bind = _draft.bindAddress.trimmed();
    target->bindAddress = bind.isEmpty() ? QStringLiteral("127.0.0.1") : bind;
    target->bindPort = _draft.bindPort;
    target->destAddress = _draft.destAddress.trimmed();
    target->destPort = _draft.destPort;
    if (isNew) data.add(target);
    data.changed();
    data.discardBlankEntries();
    if (isNew &&
        std::any_of(data.portRules.begin(), data.portRules.end(), [&](const auto &r) { return r->id == target->id; }))
        _rule = target;
    return true;
}

void TunnelForm::closeSheet()
{
    _hold->set(false);
    FittedSheet *fitted = nullptr;
    for (QWidget *w = parentWidget(); w && !fitted; w = w->parentWidget()) fitted = qobject_cast<FittedSheet *>(w);
    if (fitted) fitted->close();
    else if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
}

void TunnelForm::done()
{
    if (vault::AutoSaver *saver = autoSaver(); saver && saver->flush()) return closeSheet();
    if (apply(false)) closeSheet();
}

void TunnelForm::cancel()
{
    // The hold asks before a touched form is dropped.
    FittedSheet *fitted = nullptr;
    for (QWidget *w = parentWidget(); w && !fitted; w = w->parentWidget()) fitted = qobject_cast<FittedSheet *>(w);
    if (fitted) fitted->close();
}

QCoro::Task<void> TunnelForm::removeRule()
{
    QPointer<TunnelForm> self(this);
    const PhoneSnippetTexts t(_vault.language());
    const QString title = t.t("removeTunnel"), text = t.t("removeTunnelText");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!self || !yes || !_rule) co_return;
    if (_manager) _manager->stop(_rule->id);
    vault::AppData &data = _vault.data();
    const QString id = _rule->id;
    for (const auto &rule : vault::ItemList<vault::PortRule>(data.portRules))
        if (rule->id == id) data.remove(rule);
    _rule.reset();
    closeSheet();
}

void TunnelForm::pushDirections()
{
    const PhoneSnippetTexts t(_vault.language());
    std::vector<Option> options;
    for (vault::ForwardKind kind : {vault::ForwardKind::local, vault::ForwardKind::remote, vault::ForwardKind::dynamic})
        options.push_back(
            {int(kind), phoneKindName(_vault.language(), kind), nullptr,
             QStringLiteral("tunnel-kind-") +
                 QString::fromLatin1(vault::EnumNames<vault::ForwardKind>::names[size_t(kind)].data(),
                                     qsizetype(vault::EnumNames<vault::ForwardKind>::names[size_t(kind)].size()))});
    QPointer<TunnelForm> self(this);
    auto *page = new OptionsPage(
        t.t("direction"), int(_draft.kind), std::move(options),
        [self](const QVariant &value) {
            if (self) self->edit([&](vault::PortRule &d) { d.kind = vault::ForwardKind(value.toInt()); });
        },
        t.t("back"));
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->push(page);
}

void TunnelForm::pushServers()
{
    const PhoneSnippetTexts t(_vault.language());
    const vault::AppData &data = _vault.data();
    std::vector<Option> options;
    bool ownListed = false;
    for (const auto &host : data.shownHosts()) {
        const bool own = host->id == _draft.hostId;
        if (!own && (host->address.isEmpty() || host->protocol == vault::HostProtocol::telnet)) continue;
        ownListed = ownListed || own;
        const QString text = host->title(t.language());
        options.push_back({host->id, core::shownFromServer(text), nullptr, QStringLiteral("tunnel-host-") + text});
    }
    if (const auto own = data.host(_draft.hostId); own && !ownListed) {
        const QString text = own->title(t.language());
        options.push_back({own->id, core::shownFromServer(text), nullptr, QStringLiteral("tunnel-host-") + text});
    }
    QPointer<TunnelForm> self(this);
    auto *page = new OptionsPage(
        t.t("server"), _draft.hostId.value_or(QString()), std::move(options),
        [self](const QVariant &value) {
            if (self) self->edit([&](vault::PortRule &d) { d.hostId = value.toString(); });
        },
        t.t("back"));
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->push(page);
}

QWidget *TunnelForm::makeBar()
{
    const PhoneSnippetTexts t(_vault.language());
    return formSheetBar(this, &TunnelForm::done, &TunnelForm::cancel,
                        {.autoSavingTitle = t.t("editTunnel"),
                         .title = _rule ? t.t("editTunnel") : t.t("newTunnel"),
                         .doneLabel = t.t("done"),
                         .cancelLabel = t.t("cancel"),
                         .keyStem = QStringLiteral("tunnel")});
}

std::vector<QWidget *> TunnelForm::build()
{
    QPointer<TunnelForm> self(this);
    const PhoneSnippetTexts t(_vault.language());
    const vault::AppData &data = _vault.data();
    const auto change = [self](std::function<void(vault::PortRule &, const QString &)> set) {
        return [self, set](const QString &text) {
            if (self) self->edit([&](vault::PortRule &d) { set(d, text); });
        };
    };
    std::vector<QWidget *> sections;
    const auto host = data.host(_draft.hostId);
    sections.push_back(new Section(
        {new FieldRow(t.t("name"), _draft.label, change([](vault::PortRule &d, const QString &s) { d.label = s; }),
                      {.placeholder = t.t("required"), .key = QStringLiteral("tunnel-name")}),
         new ValueRow(t.t("direction"),
                      {.value = phoneKindName(_vault.language(), _draft.kind),
                       .onTap =
                           [self] {
                               if (self) self->pushDirections();
                           },
                       .key = QStringLiteral("tunnel-kind")}),
         new ValueRow(t.t("server"),
                      {.value = host ? core::shownFromServer(host->title(_vault.language())) : t.t("chooseServer"),
                       .onTap =
                           [self] {
                               if (self) self->pushServers();
                           },
                       .key = QStringLiteral("tunnel-host")})},
        {}));
    const QString bind = _draft.bindAddress;
    // A remote rule listens on the server, so its warning speaks of the server's network.
    const QString warning = _draft.kind == vault::ForwardKind::remote ? t.t("openWarningRemote") : t.t("openWarning");
    sections.push_back(new Section(
        {new FieldRow(t.t("address"), bind, change([](vault::PortRule &d, const QString &s) { d.bindAddress = s; }),
                      {.keyboard = FieldRow::Keyboard::url, .key = QStringLiteral("tunnel-bind")}),
         new FieldRow(t.t("port"), _draft.bindPort == 0 ? QString() : QString::number(_draft.bindPort),
                      change([](vault::PortRule &d, const QString &s) { d.bindPort = typedBindPort(s); }),
                      {.placeholder = t.t("required"),
                       .keyboard = FieldRow::Keyboard::number,
                       .key = QStringLiteral("tunnel-bind-port")})},
        {.header = t.t("listenOn"), .footer = onLoopback(bind.trimmed()) ? QString() : warning}));
    if (_draft.kind != vault::ForwardKind::dynamic)
        sections.push_back(new Section(
            {new FieldRow(t.t("address"), _draft.destAddress,
                          change([](vault::PortRule &d, const QString &s) { d.destAddress = s; }),
                          {.placeholder = t.t("required"),
                           .keyboard = FieldRow::Keyboard::url,
                           .key = QStringLiteral("tunnel-dest")}),
             new FieldRow(t.t("port"), _draft.destPort == 0 ? QString() : QString::number(_draft.destPort),
                          change([](vault::PortRule &d, const QString &s) { d.destPort = typedDestPort(s); }),
                          {.placeholder = t.t("required"),
                           .keyboard = FieldRow::Keyboard::number,
                           .key = QStringLiteral("tunnel-dest-port")})},
            {.header = t.t("destination")}));
    if (_rule) {
        auto *remove = new ActionRow(
            t.t("removeTunnel"),
            [self] {
                if (self) self->removeRule();
            },
            ActionRow::Options{.destructive = true, .key = QStringLiteral("tunnel-remove")});
        sections.push_back(new Section({remove}, {}));
    }
    return sections;
}

QCoro::Task<void> openTunnelForm(QWidget *context, app::OpenVault &vault, ::tunnels::TunnelManager *manager,
                                 std::shared_ptr<vault::PortRule> rule)
{
    if (!context) co_return;
    FittedSheet *sheet = FittedSheet::open(context, new TunnelForm(vault, manager, std::move(rule)));
    sheet->setObjectName(QStringLiteral("tunnel-form-sheet"));
    co_await files::untilClosed(sheet);
}

} // namespace mobile::snippets
