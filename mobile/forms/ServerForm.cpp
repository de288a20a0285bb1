#include "mobile/forms/ServerForm.h"

#include "app/forms/service/FormMore.h"
#include "app/forms/service/HostFormParts.h"
#include "app/forms/service/WipedText.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ServerWatch.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TerminalLook.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/HostSettings.h"
#include "data/vault/Identity.h"
#include "data/vault/VaultTransfer.h"
#include "mobile/forms/FormPages.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetHolds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>

namespace mobile::forms {

namespace {

void wipeText(QString &text) { ::forms::WipedText::wipe(text); }
void wipeText(std::optional<QString> &text)
{
    if (text) ::forms::WipedText::wipe(*text);
    text.reset();
}

} // namespace

// One undo step: the draft as captured (its secrets as snapshots) and the login fields. Its
// secrets are overwritten when the auto-saver drops the step.
struct ServerForm::Record {
    std::shared_ptr<vault::Host> host;
    QString user;
    ::forms::WipedText password;
    std::optional<QString> keyId;
    ::forms::WipedText rootPassword;
    std::optional<QString> loginId;

    ~Record()
    {
        if (!host) return;
        wipeText(host->rootPassword);
        if (host->ssh.proxy) wipeText(host->ssh.proxy->password);
    }
};

namespace {

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Outside the coroutine: GCC cannot keep an initializer list across a suspension.
QString deleteMessage(const HostFormTexts &texts, const QString &title)
{
    return texts.t("deleteMessage", {{QStringLiteral("name"), title}});
}

QJsonValue json(const std::optional<QString> &text) { return text ? QJsonValue(*text) : QJsonValue(); }

} // namespace

// --- the state ---

ServerForm::ServerForm(Services services, Args args, QWidget *parent)
    : QWidget(parent), FormAutoSaving(this), _services(services), _vault(services), _watch(services), _look(services),
      _openers(services), _args(std::move(args)), _texts(_vault.language())
{
    setObjectName(QStringLiteral("server-form"));
    startState();
    if (_args.host && !_args.asNew)
        startFormAutoSave([this] { return capture(); }, [this] { return print(); },
                          [this](const std::any &value) { restore(value); }, [this] { return apply(true) != nullptr; });
    _hold = new SheetHold(this);
    build();
    // The security section follows the server watch's audits.
    _auditWatch = connect(&_watch.auditsNotifier(), &app::Notifier::changed, this, [this] {
        if (!_draft || !_draft->isSsh() || _closing) return;
        const QString seen = auditMark();
        if (seen == _auditSeen) return;
        _auditSeen = seen;
        rebuildForm();
    });
    _auditSeen = auditMark();
}

ServerForm::~ServerForm()
{
    _closing = true;
    disconnect(_auditWatch);
    // A change still waiting for its delay (or for the focus to leave a secret field) is written
    // before the form goes, so nothing typed is lost.
    if (autoSaver() && autoSaver()->pending()) autoSaver()->flush();
    deactivate();
    dispose();
    wipeText(_password);
    wipeText(_rootPassword);
    if (_draft) {
        wipeText(_draft->rootPassword);
        if (_draft->ssh.proxy) wipeText(_draft->ssh.proxy->password);
    }
}

void ServerForm::startState()
{
    vault::AppData &data = _vault.data();
    const auto &host = _args.host;
    if (!host) {
        _draft = std::make_shared<vault::Host>();
        _draft->groupId = _args.groupId;
        _draft->protocol = vault::HostProtocol::ssh;
    } else {
        _draft = vault::Drafts::cloneHost(*host);
        _draft->vaultId.reset();
        _draft->rootPassword.reset();
        _draft->lastConnected.reset();
        // A host added from another one is a new record: it must never take over the id of a
        // stored host, or saving would leave two records under one id.
        if (_args.asNew) _draft->id = vault::Models::newId();
    }
    if (const auto own = ownIdentity()) {
        _user = own->username;
        _password = own->password.value_or(QString());
        _keyId = own->keyId;
    }
    if (const auto login = linked(); login && login->isVisible) _loginId = login->id;
    if (host && host->rootPassword) _rootPassword = *host->rootPassword;
    if (host && !_args.asNew) {
        // A stored host stays in its vault: its pickers offer that vault's items.
        _vaultId = host->vaultId;
    } else if (host && host->vaultId) {
        _vaultId = host->vaultId;
    } else if (_args.groupId) {
        if (const auto group = data.group(_args.groupId)) _vaultId = group->vaultId;
    } else {
        _vaultId = data.newItemVaultId();
    }
}

QString ServerForm::auditMark() const
{
    const auto found = _watch.audits().find(_draft->id);
    if (found == _watch.audits().end()) return {};
    return QStringLiteral("%1|%2|%3|%4")
        .arg(int(found->running))
        .arg(found->result ? int(found->result->items.size()) : -1)
        .arg(found->result ? QString::fromStdString(found->result->banner) : QString())
        .arg(found->error);
}

bool ServerForm::isNew() const { return !_args.host || _args.asNew; }

bool ServerForm::canConnect() const
{
    return _draft->protocol == vault::HostProtocol::serial || !_draft->address.trimmed().isEmpty();
}

std::shared_ptr<vault::Identity> ServerForm::linked() const
{
    if (!_args.host) return nullptr;
    const auto login = _vault.data().identity(_args.host->ssh.identityId);
    // A new server made from an unsaved host starts with that host's login.
    if (isNew()) return login && _vault.data().isUnsavedLogin(*login) ? login : nullptr;
    return login;
}

std::shared_ptr<vault::Identity> ServerForm::ownIdentity() const
{
    const auto login = linked();
    return login && !login->isVisible ? login : nullptr;
}

std::shared_ptr<vault::Identity> ServerForm::inherited() const
{
    const vault::AppData &data = _vault.data();
    for (const auto &group : data.ancestors(_draft->groupId)) {
        const auto login = data.identity(group->ssh.identityId);
        if (login && login->usable()) return login;
    }
    return nullptr;
}

QString ServerForm::print() const
{
    // The auto-saver only compares these texts, so secrets go in as digests: the text it keeps
    // holds no password.
    vault::Host shown = *_draft;
    QString proxyPassword;
    if (shown.ssh.proxy && shown.ssh.proxy->password) {
        proxyPassword = ::forms::WipedText(shown.ssh.proxy->password).digest();
        wipeText(shown.ssh.proxy->password);
    }
    const auto digest = [](const QString &text) {
        return text.isEmpty() ? QString() : ::forms::WipedText(std::optional<QString>(text)).digest();
    };
    const QJsonArray values{vault::Drafts::printHost(shown), proxyPassword, _user, digest(_password), json(_keyId),
                            digest(_rootPassword),           json(_loginId)};
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

std::any ServerForm::capture() const
{
    auto record = std::make_shared<Record>();
    record->host = vault::Drafts::captureHost(*_draft);
    record->user = _user;
    record->password = ::forms::WipedText(vault::Drafts::snapshotSecret(nonEmpty(_password)));
    record->keyId = _keyId;
    record->rootPassword = ::forms::WipedText(vault::Drafts::snapshotSecret(nonEmpty(_rootPassword)));
    record->loginId = _loginId;
    return std::shared_ptr<const Record>(std::move(record));
}

void ServerForm::restore(const std::any &value)
{
    const auto *record = std::any_cast<std::shared_ptr<const Record>>(&value);
    if (!record || !*record) return;
    const Record &r = **record;
    vault::Drafts::applyHost(*r.host, *_draft);
    _user = r.user;
    wipeText(_password);
    _password = r.password.text().value_or(QString());
    _keyId = r.keyId;
    wipeText(_rootPassword);
    _rootPassword = r.rootPassword.text().value_or(QString());
    _loginId = r.loginId;
}

void ServerForm::edit(const std::function<void()> &change)
{
    change();
    _edited = true;
    holdSheet();
    rebuildForm();
}

void ServerForm::pick(const QString &title, const QVariant &current, std::vector<Option> options,
                      std::function<void(const QVariant &)> write, const QString &footer)
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    QPointer<ServerForm> self(this);
    navigator->push(new OptionsPage(
        title, current, std::move(options),
        [self, write = std::move(write)](const QVariant &value) {
            if (self) self->edit([&] { write(value); });
        },
        _texts.t("back"), footer));
}

std::shared_ptr<vault::Host> ServerForm::apply(bool quiet)
{
    vault::AppData &data = _vault.data();
    vault::Host &draft = *_draft;

    // 1. The ports are the only values checked.
    vault::Host checked = draft;
    checked.address = draft.address.trimmed();
    if (::forms::HostFormParts::hostSaveProblem(checked) == ::forms::HostSaveProblem::port) {
        if (!quiet) {
            const auto [title, text] = ::forms::HostFormParts::problemTexts(_texts.language(),
                                                                            ::forms::HostSaveProblem::port, checked);
            PhoneDialogs::showMessage(this, title, text);
        }
        return nullptr;
    }
    // 2. An address still being typed is not auto-saved; Done writes the host as it stands.
    if (quiet && draft.protocol != vault::HostProtocol::serial && checked.address.isEmpty()) return nullptr;

    // 3. The target.
    std::shared_ptr<vault::Host> target;
    if (_args.host && !_args.asNew) {
        target = _args.host;
    } else {
        target = std::make_shared<vault::Host>();
        target->id = draft.id;
        target->vaultId = _vaultId;
        target->createdAt = data.now();
    }

    // 4. The host's own fields.
    target->address = draft.address.trimmed();
    target->label = draft.label.trimmed();
    target->groupId = draft.groupId;
    target->environment = draft.environment;
    target->osChoice = draft.osChoice;
    target->tags = draft.tags;
    target->rootPassword = nonEmpty(_rootPassword);
    target->protocol = draft.protocol;
    target->telnetPort = draft.telnetPort;
    target->backspaceCtrlH = draft.backspaceCtrlH;
    target->serial = draft.serial;

    // 5. The SSH settings, field by field: the login is the next step's.
    vault::SshSettings &ssh = target->ssh;
    const vault::SshSettings &from = draft.ssh;
    ssh.port = from.port;
    ssh.codeAgent = from.codeAgent;
    ssh.codeAgentDir = from.codeAgentDir;
    ssh.useMosh = from.useMosh;
    ssh.autoCommands = from.autoCommands;
    ssh.moshCommand = from.moshCommand;
    ssh.moshPredict = from.moshPredict;
    ssh.charset = from.charset;
    ssh.termType = from.termType;
    ssh.kex = from.kex;
    ssh.agentForwarding = from.agentForwarding;
    ssh.agentAllKeys = from.agentAllKeys;
    ssh.agentConfirm = from.agentConfirm;
    ssh.keepaliveSecs = from.keepaliveSecs;
    ssh.chainHostIds = from.chainHostIds;
    ssh.startupSnippetId = from.startupSnippetId;
    ssh.themeName = from.themeName;
    ssh.env = from.env;
    ssh.proxy = from.proxy && from.proxy->usable() ? from.proxy : std::nullopt;

    // 6. The login.
    const auto saved = data.identity(_loginId);
    if (saved && saved->isVisible) {
        if (const auto replaced = vault::HostSettings::useSavedLogin(data, ssh, *saved))
            vault::HostSettings::releaseReplacedLogin(data, *replaced);
    } else {
        auto current = data.identity(ssh.identityId);
        if (current && current->isVisible) {
            ssh.identityId.reset();
            current = nullptr;
        }
        // An unsaved host's login stays out of the vault: the vault's spare hidden login of the
        // same user is taken, else a new one is made below.
        if (current && data.isUnsavedLogin(*current)) {
            current = data.spareLogin(_user.trimmed(), target->vaultId);
            ssh.identityId = current ? std::optional<QString>(current->id) : std::nullopt;
        }
        if (!current && (!_user.isEmpty() || !_password.isEmpty() || _keyId)) {
            current = std::make_shared<vault::Identity>();
            current->vaultId = target->vaultId;
            data.add(current);
            ssh.identityId = current->id;
        }
        if (current) {
            current->username = _user.trimmed();
            current->password = nonEmpty(_password);
            current->keyId = _keyId;
        }
    }

    // 7.–9.
    if (isNew() && !data.host(target->id)) data.add(target);
    data.changed();
    data.discardBlankEntries();
    _look.setTheme(_look.theme());
    return target;
}

std::shared_ptr<vault::Host> ServerForm::saveNow()
{
    if (vault::AutoSaver *saver = autoSaver(); saver && saver->flush()) return _args.host;
    return apply(false);
}

// --- the sheet ---

FittedSheet *ServerForm::open(QWidget *context, Services services, Args args)
{
    auto *form = new ServerForm(services, std::move(args));
    FittedSheet *sheet = FittedSheet::open(context, form);
    form->holdSheet();
    return sheet;
}

void showServerForm(QWidget *context, ServerForm::Services services, std::shared_ptr<vault::Host> host,
                    std::optional<QString> groupId, bool asNew)
{
    ServerForm::open(context, services, {std::move(host), asNew, std::move(groupId)});
}

FittedSheet *ServerForm::sheet() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *sheet = qobject_cast<FittedSheet *>(w)) return sheet;
    return nullptr;
}

bool ServerForm::shown() const
{
    const FittedSheet *s = sheet();
    return !_closing && (!s || !s->isClosed());
}

void ServerForm::holdSheet()
{
    const bool hold = _edited && !autoSaving();
    QPointer<ServerForm> self(this);
    _hold->set(hold, [self](SheetHolds::Answer answer) {
        if (!self) {
            answer(true);
            return;
        }
        [](QPointer<ServerForm> form, SheetHolds::Answer answer) -> QCoro::Task<void> {
            const QString language = form ? form->_texts.language() : QString();
            const bool drop = co_await ServerForm::confirmDiscard(form, language);
            answer(drop);
        }(self, std::move(answer));
    });
}

void ServerForm::closeSheet()
{
    _hold->set(false);
    FittedSheet *s = sheet();
    Q_EMIT closed();
    if (s && !s->isClosed()) s->close();
}

QCoro::Task<bool> ServerForm::confirmDiscard(QWidget *context, QString language)
{
    const HostFormTexts texts(language.isEmpty() ? QLocale().name() : language);
    SheetAction discard;
    discard.label = texts.t("discard");
    discard.value = true;
    discard.danger = true;
    discard.key = QStringLiteral("discard-changes");
    std::vector<SheetAction> actions{discard};
    const auto unsavedText = texts.t("unsaved");
    const QVariant answer = co_await PhoneDialogs::chooseAction(context, std::move(actions), unsavedText);
    co_return answer.isValid() && answer.toBool();
}

void ServerForm::done() { doneTask(); }
void ServerForm::cancel() { cancelTask(); }
void ServerForm::connectNow() { connectTask(); }

QCoro::Task<void> ServerForm::doneTask()
{
    QPointer<ServerForm> self(this);
    // Done on a new form that holds nothing stores nothing.
    if (isNew() && _vault.data().isBlankHost(*_draft) && _user.isEmpty() && _password.isEmpty() && !_keyId &&
        !_loginId) {
        Haptic::success();
        closeSheet();
        co_return;
    }
    const auto host = saveNow();
    if (!host || !shown()) co_return;
    Haptic::success();
    if (auto *offer = savedLoginOffer().get()) {
        const FormPages::Services pageServices = _services;
        co_await offer->offer(this, pageServices, host);
        if (!self || !self->shown()) co_return;
    }
    closeSheet();
}

QCoro::Task<void> ServerForm::cancelTask()
{
    QPointer<ServerForm> self(this);
    if (_edited) {
        const bool drop = co_await confirmDiscard(this, _texts.language());
        if (!self || !drop) co_return;
    }
    closeSheet();
}

QCoro::Task<void> ServerForm::connectTask()
{
    const auto host = saveNow();
    if (!host || !shown()) co_return;
    Haptic::success();
    app::SessionTabs &tabs = _services;
    app::Openers &openers = _openers;
    QWidget *context = sheet() ? sheet()->parentWidget() : parentWidget();
    closeSheet();
    app::TerminalTab *tab = openers.openServer(host);
    if (!tab) co_return;
    if (auto *terminal = hosts::terminalOpening().get()) terminal->open(context, tabs, tab);
}

QCoro::Task<void> ServerForm::remove()
{
    QPointer<ServerForm> self(this);
    const auto host = _args.host;
    if (!host || isNew()) co_return;
    const QString message = deleteMessage(_texts, host->title(_texts.language()));
    const auto deleteServerText = _texts.t("deleteServer");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, deleteServerText, message);
    if (!self || !yes) co_return;
    // Nothing of the form is written: what was typed goes to the trash with the stored host.
    if (autoSaver()) autoSaver()->dispose();
    if (_vault.data().host(host->id)) _vault.data().trash<vault::Host>(host);
    if (self && self->shown()) self->closeSheet();
}

QCoro::Task<void> ServerForm::closeWhenMoved(QCoro::Task<void> moving, std::shared_ptr<vault::Host> host)
{
    QPointer<ServerForm> self(this);
    co_await std::move(moving);
    // The move copies the host into the other vault and drops this record: a form left over it
    // would edit a host that is no longer stored.
    if (!self || !shown()) co_return;
    const auto &hosts = _vault.data().hosts;
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) closeSheet();
}

QCoro::Task<void> ServerForm::share()
{
    QPointer<ServerForm> self(this);
    const auto host = saveNow();
    if (!host || !self || !shown()) co_return;
    const Services services = _services;
    vault::AppData &data = _vault.data();
    const bool wasNew = isNew();
    QWidget *root = sheet() ? sheet()->parentWidget() : parentWidget();
    QPointer<QWidget> context = wasNew ? root : static_cast<QWidget *>(this);
    if (wasNew) closeSheet();
    const auto openTeam = [context, services] {
        if (!context) return;
        if (auto *team = hosts::teamPage().get()) team->open(context, services);
    };
    const auto move = [context, services, host, self, wasNew] {
        if (!context) return;
        app::OpenVault &openVault = services;
        auto *transfer = hosts::vaultTransfer().get();
        if (!transfer) return;
        QCoro::Task<void> moving = transfer->transfer(context, openVault, {.hostIds = {host->id}}, host->vaultId);
        if (!wasNew && self) self->closeWhenMoved(std::move(moving), host);
    };
    ::forms::FormMore::shareWithTeam(data, openTeam, move);
}

} // namespace mobile::forms
