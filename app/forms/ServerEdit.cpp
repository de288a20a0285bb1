#include "app/forms/ServerEdit.h"

#include "app/forms/service/ConnectionFields.h"
#include "app/forms/service/EditTexts.h"
#include "app/forms/service/HostFormParts.h"
#include "app/forms/service/JumpChain.h"
#include "app/hosts/HostArrange.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>

namespace forms {

namespace {

// Printed forms carry passwords, so the edit keeps and compares only their digests; the text is
// wiped as soon as it has been hashed.
void addWiped(QCryptographicHash &hash, QString text)
{
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(text.constData()), text.size() * 2));
    WipedText::wipe(text);
}

QString digestOf(QString printed)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addWiped(hash, std::move(printed));
    return QString::fromLatin1(hash.result().toHex());
}

QString printedHost(const vault::Host &host) { return digestOf(vault::Drafts::printHost(host)); }
QString printedGroup(const vault::HostGroup &group) { return digestOf(vault::Drafts::printGroup(group)); }
QString printedLogin(const vault::Identity *identity) { return digestOf(vault::Drafts::printIdentity(identity)); }

bool inPortRange(const std::optional<int> &port) { return !port || (*port >= 1 && *port <= 65535); }

bool proxyValid(const vault::SshSettings &ssh)
{
    if (!ssh.proxy) return true;
    if (!ssh.proxy->usable()) return false;
    return ssh.proxy->kind == vault::ProxyKind::none || inPortRange(ssh.proxy->port);
}

void removeIdentity(vault::AppData &data, const std::shared_ptr<vault::Identity> &identity)
{
    auto &list = data.identities;
    list.erase(std::remove(list.begin(), list.end(), identity), list.end());
}

void wipePassword(vault::Identity &identity)
{
    if (identity.password) WipedText::wipe(*identity.password);
    identity.password.reset();
}

// Takes a secret out of a snapshot's copy into wiped memory.
WipedText takeSecret(std::optional<QString> &secret)
{
    WipedText kept(secret);
    if (secret) WipedText::wipe(*secret);
    secret.reset();
    return kept;
}

} // namespace

ServerEdit::ServerEdit(std::shared_ptr<vault::Host> host, bool isNew) : ServerEditor(host, isNew)
{
    _hostDraft = std::make_unique<vault::Draft<vault::Host>>(std::move(host), &vault::Drafts::cloneHost, isNew,
                                                             &printedHost);
}

ServerEdit::ServerEdit(std::shared_ptr<vault::HostGroup> group, bool isNew) : ServerEditor(group)
{
    setNew(isNew);
    _groupDraft = std::make_unique<vault::Draft<vault::HostGroup>>(std::move(group), &vault::Drafts::cloneGroup, isNew,
                                                                   &printedGroup);
}

ServerEdit::~ServerEdit()
{
    // The auto-saver calls back into this edit: what it holds is written and it stops first.
    dropSaver();
    if (_identity) wipePassword(*_identity);
}

std::unique_ptr<ServerEdit> ServerEdit::host(vault::AppData &data, std::shared_ptr<vault::Host> host, bool isNew)
{
    std::unique_ptr<ServerEdit> edit(new ServerEdit(std::move(host), isNew));
    edit->start(data);
    return edit;
}

std::unique_ptr<ServerEdit> ServerEdit::group(vault::AppData &data, std::shared_ptr<vault::HostGroup> group, bool isNew)
{
    std::unique_ptr<ServerEdit> edit(new ServerEdit(std::move(group), isNew));
    edit->start(data);
    return edit;
}

void ServerEdit::start(vault::AppData &data)
{
    _data = &data;
    const vault::SshSettings &settings = ssh();
    // An id that names no identity counts as no login.
    const auto stored = data.identity(settings.identityId);
    if (stored && stored->isVisible) {
        _savedLogin = stored;
    } else {
        _ownLogin = stored;
        _linkedLogin = stored;
    }
    _identity = _linkedLogin ? vault::Drafts::cloneIdentity(*_linkedLogin) : blankLogin();
    _identityStart = printedLogin(_identity.get());
    _portText = settings.port ? QString::number(*settings.port) : QString();
    _portStart = _portText;
    takeBases();
}

void ServerEdit::takeBases()
{
    if (_hostDraft) _hostBase = vault::Drafts::followBase(*_hostDraft->original());
    else _groupBase = vault::Drafts::followBase(*_groupDraft->original());
    _loginBase = vault::Drafts::followBase(_linkedLogin ? *_linkedLogin : *_identity);
}

bool ServerEdit::follow(vault::AppData &data)
{
    const bool edited = changed();
    bool taken = false;
    if (_hostDraft) {
        const auto &stored = _hostDraft->original();
        taken = vault::Drafts::followHost(*_hostBase, *workingHost(), *stored);
        _hostBase = vault::Drafts::followBase(*stored);
    } else {
        const auto &stored = _groupDraft->original();
        taken = vault::Drafts::followGroup(*_groupBase, *workingGroup(), *stored);
        _groupBase = vault::Drafts::followBase(*stored);
    }
    const auto named = data.identity(ssh().identityId);
    if (named && named->isVisible) {
        if (named != _savedLogin) {
            _savedLogin = named;
            _linkedLogin.reset();
            replaceIdentity(blankLogin());
            _loginBase = vault::Drafts::followBase(*_identity);
            taken = true;
        }
    } else if (named) {
        if (named != _linkedLogin) {
            // A login made for the item elsewhere (a password remembered at a connection): the
            // edit writes onto it from now on.
            _savedLogin.reset();
            _linkedLogin = named;
            _ownLogin = named;
            taken = true;
        }
        taken = vault::Drafts::followIdentity(*_loginBase, *_identity, *named) || taken;
        _loginBase = vault::Drafts::followBase(*named);
    }
    if (!taken) return false;
    const vault::SshSettings &settings = ssh();
    if (_portText == _portStart) {
        _portText = settings.port ? QString::number(*settings.port) : QString();
        _portStart = _portText;
    }
    if (!edited) {
        // Nothing typed is waiting: what was taken is the saved state.
        if (_hostDraft) _hostDraft->settle();
        else _groupDraft->settle();
        _identityStart = printedLogin(_identity.get());
    }
    return true;
}

vault::SshSettings &ServerEdit::ssh() const { return _hostDraft ? workingHost()->ssh : workingGroup()->ssh; }

std::optional<QString> ServerEdit::itemVaultId() const
{
    return _hostDraft ? workingHost()->vaultId : workingGroup()->vaultId;
}

hosts::OpenItem ServerEdit::original() const
{
    if (_hostDraft) return _hostDraft->original();
    return _groupDraft->original();
}

std::shared_ptr<vault::Identity> ServerEdit::blankLogin() const
{
    auto login = std::make_shared<vault::Identity>();
    login->vaultId = itemVaultId();
    return login;
}

void ServerEdit::replaceIdentity(std::shared_ptr<vault::Identity> identity)
{
    // The old draft may hold a typed password that nothing else keeps.
    if (_identity && _identity != _linkedLogin && _identity.use_count() == 1) wipePassword(*_identity);
    _identity = std::move(identity);
}

QString ServerEdit::name(const QString &language) const
{
    if (_hostDraft) return workingHost()->title(language);
    return hosts::groupName(*workingGroup(), language);
}

bool ServerEdit::changed() const
{
    if (_hostDraft && _hostDraft->changed()) return true;
    if (_groupDraft && _groupDraft->changed()) return true;
    if (printedLogin(_identity.get()) != _identityStart) return true;
    // Exact: a port typed with a blank differs from the same port without it.
    return _portText != _portStart;
}

bool ServerEdit::dirty() const { return changed() && (!_saver || !valid()); }

bool ServerEdit::valid() const
{
    if (!ConnectionFields::validPortText(_portText)) return false;
    if (!proxyValid(ssh())) return false;
    if (chainError(QStringLiteral("en"))) return false;
    if (const vault::Host *host = workingHost()) return !HostFormParts::hostSaveProblem(*host);
    return !workingGroup()->label.trimmed().isEmpty();
}

bool ServerEdit::save(vault::AppData &data)
{
    if (!valid()) {
        _showErrors = true;
        return false;
    }
    follow(data);
    vault::SshSettings &settings = ssh();
    settings.port = ConnectionFields::portFromText(_portText);
    // The item and the logins it made, changed or let go: the write renders only these.
    QStringList touched;
    // New items join the model once the save is whole.
    vault::ItemList<vault::Identity> added;
    std::shared_ptr<vault::Host> addedHost;
    std::shared_ptr<vault::HostGroup> addedGroup;
    const auto drop = [&](const std::shared_ptr<vault::Identity> &login) {
        touched << login->id;
        removeIdentity(data, login);
    };

    if (_savedLogin) {
        settings.identityId = _savedLogin->id;
        if (_ownLogin) drop(_ownLogin);
        _ownLogin.reset();
    } else if (_linkedLogin) {
        // The stored record keeps its id and its place, also when every field is now empty.
        vault::Drafts::applyIdentity(*_identity, *_linkedLogin);
        touched << _linkedLogin->id;
    } else if (_identity->usable()) {
        if (_ownLogin) drop(_ownLogin);
        _identity->vaultId = itemVaultId();
        added.push_back(_identity);
        touched << _identity->id;
        _ownLogin = _identity;
        _linkedLogin = _identity;
        settings.identityId = _identity->id;
        // Later typing must not reach the stored record before the next save.
        _identity = vault::Drafts::cloneIdentity(*_identity);
    } else if (_ownLogin && settings.identityId != _ownLogin->id) {
        drop(_ownLogin);
        _ownLogin.reset();
    }

    if (_hostDraft) {
        vault::Host &working = *workingHost();
        const auto &stored = _hostDraft->original();
        working.address = working.address.trimmed();
        // Only a new item can have changed its vault in the form.
        if (isNew()) stored->vaultId = working.vaultId;
        vault::Drafts::applyHost(working, *stored);
        addedHost = stored;
        touched << stored->id;
        _hostDraft->settle();
    } else {
        const auto &stored = _groupDraft->original();
        if (isNew()) stored->vaultId = workingGroup()->vaultId;
        vault::Drafts::applyGroup(*workingGroup(), *stored);
        addedGroup = stored;
        touched << stored->id;
        _groupDraft->settle();
    }
    setNew(false);
    _identityStart = printedLogin(_identity.get());
    _portStart = _portText;
    _showErrors = false;
    takeBases();
    // One save is told once. Adding an item already in the model only names it changed.
    const vault::AppData::Batch batch(data);
    for (const auto &login : added) data.add(login);
    if (addedHost) data.add(addedHost);
    if (addedGroup) data.add(addedGroup);
    data.changed(touched);
    return true;
}

void ServerEdit::setPort(const QString &text)
{
    _portText = text;
    if (!ConnectionFields::validPortText(text)) return;
    ssh().port = ConnectionFields::portFromText(text);
}

void ServerEdit::chooseLogin(std::shared_ptr<vault::Identity> login)
{
    ssh().identityId = login ? std::optional<QString>(login->id) : std::nullopt;
    _savedLogin = std::move(login);
    // The own login stays known, so that a save can remove it once nothing refers to it.
    _linkedLogin.reset();
    replaceIdentity(blankLogin());
}

bool ServerEdit::changeVault(const std::optional<QString> &vaultId)
{
    if (!isNew() || itemVaultId() == vaultId) return false;
    if (vault::Host *host = workingHost()) {
        host->vaultId = vaultId;
        HostFormParts::leaveVault(*host);
    } else {
        workingGroup()->vaultId = vaultId;
        HostFormParts::leaveVault(*workingGroup());
    }
    _savedLogin.reset();
    _linkedLogin.reset();
    // The typed user name and password go along; the key belonged to the old vault. A fresh id
    // keeps a save from writing onto a login of the old vault.
    auto moved = blankLogin();
    moved->username = _identity->username;
    moved->password = _identity->password;
    replaceIdentity(std::move(moved));
    return true;
}

std::optional<QString> ServerEdit::nameError(const QString &language) const
{
    if (!_groupDraft || !_showErrors) return std::nullopt;
    if (workingGroup()->label.trimmed().isEmpty()) return EditTexts(language).t("required");
    return std::nullopt;
}

std::optional<QString> ServerEdit::addressError(const QString &language) const
{
    const vault::Host *host = workingHost();
    if (!host || host->protocol == vault::HostProtocol::serial) return std::nullopt;
    const QString trimmed = host->address.trimmed();
    if (!trimmed.isEmpty()) {
        static const QRegularExpression space(QStringLiteral("\\s"));
        if (space.match(trimmed).hasMatch()) return EditTexts(language).t("addressSpaces");
        return std::nullopt;
    }
    if (_showErrors) return EditTexts(language).t("required");
    return std::nullopt;
}

std::optional<QString> ServerEdit::portError(const QString &language) const
{
    if (ConnectionFields::validPortText(_portText)) return std::nullopt;
    return EditTexts(language).t("portRange");
}

std::optional<QString> ServerEdit::chainError(const QString &language) const
{
    const vault::SshSettings &settings = ssh();
    const vault::Host *host = workingHost();
    if (!settings.chainHostIds || (host && host->protocol != vault::HostProtocol::ssh)) return std::nullopt;
    if (!_data) return std::nullopt;
    const auto problem = JumpChain::check(*_data, *settings.chainHostIds, host, language);
    if (!problem) return std::nullopt;
    return problem->text;
}

std::shared_ptr<const EditSnapshot> ServerEdit::capture() const
{
    auto snapshot = std::make_shared<EditSnapshot>();
    if (const vault::Host *host = workingHost()) {
        auto copy = vault::Drafts::captureHost(*host);
        snapshot->rootPassword = takeSecret(copy->rootPassword);
        if (copy->ssh.proxy) snapshot->proxyPassword = takeSecret(copy->ssh.proxy->password);
        snapshot->host = std::move(copy);
    } else {
        auto copy = vault::Drafts::captureGroup(*workingGroup());
        if (copy->ssh.proxy) snapshot->proxyPassword = takeSecret(copy->ssh.proxy->password);
        snapshot->group = std::move(copy);
    }
    auto login = vault::Drafts::captureIdentity(*_identity);
    snapshot->loginPassword = takeSecret(login->password);
    snapshot->login = std::move(login);
    snapshot->portText = _portText;
    snapshot->savedLogin = _savedLogin;
    snapshot->linkedLogin = _linkedLogin;
    return snapshot;
}

QString ServerEdit::print() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QString bar = QStringLiteral("|");
    addWiped(hash, _hostDraft ? vault::Drafts::printHost(*workingHost()) : vault::Drafts::printGroup(*workingGroup()));
    addWiped(hash, bar);
    addWiped(hash, vault::Drafts::printIdentity(_identity.get()));
    addWiped(hash, bar);
    addWiped(hash, _portText);
    addWiped(hash, bar);
    // No id is empty, so the marker cannot be mistaken for one.
    addWiped(hash, _savedLogin ? _savedLogin->id : QString());
    return QStringLiteral("sha256:") + QString::fromLatin1(hash.result().toHex());
}

void ServerEdit::restore(const EditSnapshot &snapshot)
{
    if (snapshot.host && _hostDraft) {
        vault::Host copy = *snapshot.host;
        copy.rootPassword = snapshot.rootPassword.text();
        if (copy.ssh.proxy) copy.ssh.proxy->password = snapshot.proxyPassword.text();
        vault::Host &working = *workingHost();
        working.vaultId = copy.vaultId;
        vault::Drafts::applyHost(copy, working);
    }
    if (snapshot.group && _groupDraft) {
        vault::HostGroup copy = *snapshot.group;
        if (copy.ssh.proxy) copy.ssh.proxy->password = snapshot.proxyPassword.text();
        vault::HostGroup &working = *workingGroup();
        working.vaultId = copy.vaultId;
        vault::Drafts::applyGroup(copy, working);
    }
    if (snapshot.login) {
        auto login = vault::Drafts::cloneIdentity(*snapshot.login);
        login->password = snapshot.loginPassword.text();
        replaceIdentity(std::move(login));
    }
    _portText = snapshot.portText;
    _savedLogin = snapshot.savedLogin;
    _linkedLogin = snapshot.linkedLogin;
}

vault::AutoSaver *ServerEdit::attachSaver(std::function<bool()> save, vault::AutoSaver::Focus focus, QObject *parent)
{
    if (_saver) return _saver;
    auto *saver = new vault::AutoSaver(
        [this] { return std::any(capture()); }, [this] { return print(); },
        [this](const std::any &value) {
            if (const auto *snapshot = std::any_cast<std::shared_ptr<const EditSnapshot>>(&value);
                snapshot && *snapshot)
                restore(**snapshot);
        },
        std::move(save), std::move(focus), parent);
    _saver = saver;
    saver->start();
    return saver;
}

void ServerEdit::dropSaver()
{
    if (!_saver) return;
    vault::AutoSaver *saver = _saver;
    _saver = nullptr;
    saver->flush();
    saver->dispose();
    saver->deleteLater();
}

void ServerEdit::flushAutoSave()
{
    if (_saver) _saver->flush();
}

void ServerEdit::undo()
{
    if (_saver) _saver->undo();
}

} // namespace forms
