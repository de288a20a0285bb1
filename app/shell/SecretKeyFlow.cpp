#include "app/shell/SecretKeyFlow.h"

#include "core_api/Refusal.h"
#include "core_api/modules/Team.h"
#include "core_api/modules/Vault.h"
#include "data/DevicePrefs.h"
#include "data/account/GoogleSignIn.h"
#include "data/enrolment/EnrolErrors.h"
#include "data/enrolment/RecoveryKitPdf.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/SyncService.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace shell {

namespace {

KitInfo kitOf(const wire::UnseenKit &kit)
{
    KitInfo info{QString::fromStdString(kit.secretKey), QString::fromStdString(kit.recoveryCode), std::nullopt};
    if (kit.email) {
        info.email = QString::fromStdString(*kit.email);
        if (const auto server = core::team::accountServerUrl()) info.server = QString::fromStdString(*server);
    }
    return info;
}

// The core reads a pasted kit and keeps it: the app holds only the reference it answers.
std::pair<std::optional<QString>, QString> kitReadByCore(QString text)
{
    const wire::KitRead read = core::vault::kitRead(text.toStdString());
    std::optional<QString> reference;
    if (read.kit) reference = QString::fromStdString(*read.kit);
    return {reference, QString::fromStdString(read.status)};
}

void kitForgottenByCore(QString reference) { core::vault::kitForget(reference.toStdString()); }

} // namespace

QCoro::Task<KitInfo> SecretKeyFlow::create(QString password)
{
    // The flow may go while this waits: what it reads of the location is its own copy.
    const VaultLocation location = _location;
    // Arguments of awaited calls are named locals: GCC 12 may destroy temporaries made inside a
    // co_await expression twice.
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    const std::string email = kLocalEmail;
    const std::string secret = password.toStdString();
    const wire::NewKit made = co_await core::vault::vaultCreate(path, localKey, email, secret);
    KitInfo kit{QString::fromStdString(made.secretKey), QString::fromStdString(made.recoveryCode), std::nullopt};
    try {
        co_await core::vault::keychainSecretKeyWrite(made.secretKey);
    } catch (const std::exception &error) {
        kit.keyStored = false;
        qDebug().noquote() << QStringLiteral("Secret Key not checked in the keychain: ") +
                QString::fromUtf8(error.what());
    }
    co_return kit;
}

QCoro::Task<void> SecretKeyFlow::unlock(QString password, std::optional<QString> typedKey)
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    vault::loadMark("local key read");
    std::optional<std::string> secretKey;
    if (typedKey) secretKey = typedKey->toStdString();
    else secretKey = co_await core::vault::keychainSecretKeyRead();
    vault::loadMark("Secret Key read");
    const std::string path = location.databasePath.toStdString();
    const std::string secret = password.toStdString();
    co_await core::vault::vaultUnlock(path, localKey, secret, secretKey);
    vault::loadMark("core unlocked");
    if (!typedKey) co_return;
    // A typed key is kept only once the vault accepted it.
    try {
        co_await core::vault::keychainSecretKeyWrite(*secretKey);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Secret Key not checked in the keychain: ") +
                QString::fromUtf8(error.what());
    }
}

QCoro::Task<std::optional<LockedAccount>> SecretKeyFlow::lockedAccount() const
{
    const VaultLocation location = _location;
    if (!location.exists()) co_return std::nullopt;
    try {
        const std::vector<uint8_t> localKey = co_await location.localKeyRef();
        const std::string path = location.databasePath.toStdString();
        const std::optional<wire::LockedAccount> read = co_await core::vault::vaultLockedAccount(path, localKey);
        if (!read) co_return std::nullopt;
        co_return LockedAccount{QString::fromStdString(read->server), QString::fromStdString(read->email)};
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Account of the locked vault not read: ") +
                QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SecretKeyFlow::lockedTeamName() const
{
    const VaultLocation location = _location;
    if (!location.exists()) co_return std::nullopt;
    try {
        const std::vector<uint8_t> localKey = co_await location.localKeyRef();
        const std::string path = location.databasePath.toStdString();
        const std::optional<std::string> name = co_await core::vault::vaultLockedTeamName(path, localKey);
        if (!name) co_return std::nullopt;
        co_return QString::fromStdString(*name);
    } catch (const std::exception &) { }
    co_return std::nullopt;
}

QCoro::Task<KitInfo> SecretKeyFlow::recover(std::optional<QString> emailCode, QString kit, QString password)
{
    const VaultLocation location = _location;
    const std::optional<LockedAccount> account = co_await lockedAccount();
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::optional<std::string> storedKey = co_await core::vault::keychainSecretKeyRead();
    const std::string path = location.databasePath.toStdString();
    const std::string reference = kit.toStdString();
    const std::string secret = password.toStdString();
    std::optional<std::string> code;
    if (emailCode) code = emailCode->toStdString();
    const wire::NewKit made = co_await core::vault::vaultRecover(path, localKey, reference, secret, storedKey, code);
    co_await core::vault::keychainSecretKeyWrite(made.secretKey);
    if (made.recoveryCode.empty()) throw enrolment::RecoveryKitNotMade();
    KitInfo info{QString::fromStdString(made.secretKey), QString::fromStdString(made.recoveryCode), std::nullopt};
    if (account && core::vault::accountIsLinked()) {
        info.email = account->email;
        if (!account->server.isEmpty()) info.server = account->server;
    }
    co_return info;
}

QCoro::Task<void> SecretKeyFlow::setAsideDamaged()
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    co_await core::vault::vaultSetAsideDamaged(path, localKey);
}

QCoro::Task<bool> SecretKeyFlow::signOutOnServer()
{
    if (!core::vault::accountIsLinked()) co_return true;
    try {
        co_await core::vault::accountLogout();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Sign out not heard by the server: ") + QString::fromUtf8(error.what());
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> SecretKeyFlow::unlockRemembered()
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    vault::loadMark("local key read");
    const std::optional<std::string> secretKey = co_await core::vault::keychainSecretKeyRead();
    vault::loadMark("Secret Key read");
    const std::string path = location.databasePath.toStdString();
    co_await core::vault::vaultUnlockRemembered(path, localKey, secretKey);
    vault::loadMark("core unlocked");
}

QCoro::Task<std::optional<KitInfo>> SecretKeyFlow::signIn(QString server, QString email, QString password,
                                                          std::optional<QString> secretKey, std::optional<QString> totp,
                                                          bool keepAccount)
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    const std::string url = server.toStdString();
    const std::string address = email.trimmed().toStdString();
    const std::string secret = password.toStdString();
    std::optional<std::string> key;
    if (secretKey) key = secretKey->toStdString();
    else key = co_await core::vault::keychainSecretKeyRead();
    std::optional<std::string> code;
    if (totp) code = totp->toStdString();
    const std::string token = vault::SyncService::deviceToken().toStdString();
    const std::string name = vault::SyncService::deviceName().toStdString();
    const std::optional<bool> keep = keepAccount ? std::optional<bool>(true) : std::nullopt;
    const std::optional<wire::NewKit> made = co_await core::vault::accountLogin(path, localKey, url, address, secret,
                                                                                key, code, token, name, keep);
    try {
        co_await core::vault::keychainSecretKeyKeepOpen();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Secret Key not checked in the keychain: ") +
                QString::fromUtf8(error.what());
    }
    if (!made) co_return std::nullopt;
    KitInfo kit{QString::fromStdString(made->secretKey), QString::fromStdString(made->recoveryCode), email};
    kit.server = server;
    co_return kit;
}

QCoro::Task<std::optional<KitInfo>> SecretKeyFlow::checkSignIn(QString server, QString email, QString password,
                                                               std::optional<QString> secretKey,
                                                               std::optional<QString> totp, bool keepAccount)
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string url = server.toStdString();
    const std::string address = email.trimmed().toStdString();
    const std::string secret = password.toStdString();
    std::optional<std::string> key;
    if (secretKey) key = secretKey->toStdString();
    std::optional<std::string> code;
    if (totp) code = totp->toStdString();
    const std::string token = vault::SyncService::deviceToken().toStdString();
    const std::string name = vault::SyncService::deviceName().toStdString();
    const std::optional<bool> keep = keepAccount;
    const std::optional<wire::NewKit> made = co_await core::vault::accountLoginCheck(localKey, url, address, secret,
                                                                                     key, code, token, name, keep);
    if (!made) co_return std::nullopt;
    KitInfo kit{QString::fromStdString(made->secretKey), QString::fromStdString(made->recoveryCode), email};
    kit.server = server;
    co_return kit;
}

QCoro::Task<void> SecretKeyFlow::finishSignIn()
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    co_await core::vault::accountLoginFinish(path, localKey);
    try {
        co_await core::vault::keychainSecretKeyKeepOpen();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Secret Key not checked in the keychain: ") +
                QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> SecretKeyFlow::dropSignIn()
{
    try {
        co_await core::vault::accountLoginDrop();
    } catch (const std::exception &) {
        // The server ends an unused session by itself.
    }
}

QCoro::Task<void> SecretKeyFlow::putBack(QString aside)
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    const std::string id = aside.toStdString();
    const std::optional<std::string> key = co_await core::vault::vaultAsidePutBack(path, localKey, id);
    // The copy's traces come home with it.
    enrolment::DeviceTraces::takeBack(location.databasePath);
    if (key) co_await core::vault::keychainSecretKeyWrite(*key);
}

QCoro::Task<void> SecretKeyFlow::deleteAside(QString aside)
{
    const VaultLocation location = _location;
    const std::string path = location.databasePath.toStdString();
    const std::string id = aside.toStdString();
    co_await core::vault::vaultAsideDelete(path, id);
}

account::SettleOps SecretKeyFlow::settleOps(std::function<QCoro::Task<void>()> reload) const
{
    const SecretKeyFlow self = *this;
    account::SettleOps ops;
    ops.deleteAside = [self](QString aside) -> QCoro::Task<void> {
        SecretKeyFlow flow = self;
        co_await flow.deleteAside(aside);
    };
    ops.linked = [] { return core::vault::accountIsLinked(); };
    ops.sync = []() -> QCoro::Task<void> { co_await core::vault::vaultSync(); };
    ops.mergeAside = [self](QString aside) -> QCoro::Task<uint64_t> {
        SecretKeyFlow flow = self;
        const std::optional<QString> remembered;
        const uint64_t merged = co_await flow.mergeAside(aside, remembered);
        co_return merged;
    };
    ops.reload = std::move(reload);
    return ops;
}

bool SecretKeyFlow::keysOfDeletedAccount() { return core::vault::accountKeysOfDeleted(); }

enrolment::FirstOpenApi SecretKeyFlow::firstOpenApi(QString server) const
{
    // Without a fixed address, each call goes to the server chosen at that moment: the person may
    // type another one on the first screens.
    const auto serverOf = [fixed = server] { return fixed.isEmpty() ? vault::SyncService::defaultServer() : fixed; };
    enrolment::FirstOpenApi api;
    api.server = serverOf;
    if (server.isEmpty() && !vault::SyncService::serverFromEnvironment())
        api.chooseServer = [](QString chosen) { vault::SyncService::chooseServer(chosen); };
    api.normalizeKey = &SecretKeyFlow::normalizeSecretKey;
    api.strength = [](QString password, QString email) -> QCoro::Task<int> {
        const std::string secret = password.toStdString();
        const std::string address = email.toStdString();
        const uint8_t score = co_await core::vault::passwordStrength(secret, address);
        co_return int(score);
    };
    api.sendCode = [serverOf](QString email) -> QCoro::Task<void> {
        const QString server = serverOf();
        const std::string url = server.toStdString();
        const std::string address = email.toStdString();
        co_await core::vault::accountSendCode(url, address, std::nullopt);
    };
    const SecretKeyFlow self = *this;
    api.createVault = [self](QString password) -> QCoro::Task<KitInfo> {
        SecretKeyFlow flow = self;
        co_return co_await flow.create(password);
    };
    api.registerAccount = [serverOf](QString email, QString code, QString password) -> QCoro::Task<void> {
        const QString server = serverOf();
        const std::string url = server.toStdString();
        const std::string address = email.toStdString();
        const std::string typed = code.toStdString();
        const std::string secret = password.toStdString();
        const std::string token = vault::SyncService::deviceToken().toStdString();
        const std::string name = vault::SyncService::deviceName().toStdString();
        co_await core::vault::accountRegister(url, address, typed, secret, token, name);
    };
    api.signIn = [self, serverOf](QString email, QString password, std::optional<QString> secretKey,
                                  std::optional<QString> totp, bool keep) -> QCoro::Task<std::optional<KitInfo>> {
        const QString server = serverOf();
        SecretKeyFlow flow = self;
        co_return co_await flow.signIn(server, email, password, secretKey, totp, keep);
    };
    api.kitSeen = [] { core::vault::vaultKitSeen(); };
    api.checkSignIn = [self, serverOf](QString email, QString password, std::optional<QString> secretKey,
                                       std::optional<QString> totp, bool keep) -> QCoro::Task<std::optional<KitInfo>> {
        const QString server = serverOf();
        SecretKeyFlow flow = self;
        co_return co_await flow.checkSignIn(server, email, password, secretKey, totp, keep);
    };
    api.finishSignIn = [self]() -> QCoro::Task<void> {
        SecretKeyFlow flow = self;
        co_await flow.finishSignIn();
    };
    api.dropSignIn = []() -> QCoro::Task<void> { co_await SecretKeyFlow::dropSignIn(); };
    api.checkCode = [serverOf](QString email, QString code) -> QCoro::Task<void> {
        const QString server = serverOf();
        const std::string url = server.toStdString();
        const std::string address = email.trimmed().toStdString();
        const std::string typed = code.trimmed().toStdString();
        co_await core::vault::accountCheckCode(url, address, typed);
    };
    api.keptToDevice = [] {
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &prefs) { prefs.vaultKeepsToDevice = true; });
    };
    api.removeMadeVault = [self]() -> QCoro::Task<void> {
        SecretKeyFlow flow = self;
        co_await flow.removeLocal();
    };
    api.device.server = serverOf();
    api.device.deviceToken = vault::SyncService::deviceToken();
    api.device.deviceName = vault::SyncService::deviceName();
    api.device.vaultPath = _location.databasePath;
    api.device.localKeyRef = _location.localKeyRef;
    api.deviceApi = enrolment::DeviceSignInApi::core();
    api.startOver.strength = api.strength;
    api.startOver.sendCode = [serverOf](QString email) -> QCoro::Task<void> {
        const QString server = serverOf();
        const std::string url = server.toStdString();
        const std::string address = email.toStdString();
        co_await core::vault::accountSendStartOverCode(url, address);
    };
    api.startOver.check = [serverOf](QString email, QString code,
                                     std::optional<QString> totp) -> QCoro::Task<std::optional<QString>> {
        const QString server = serverOf();
        const std::string url = server.toStdString();
        const std::string address = email.toStdString();
        const std::string typed = code.toStdString();
        std::optional<std::string> second;
        if (totp) second = totp->toStdString();
        const std::optional<wire::RecentDevice> recent = co_await core::vault::accountStartOverCheck(url, address,
                                                                                                     typed, second);
        if (!recent) co_return std::nullopt;
        co_return QString::fromStdString(recent->name);
    };
    api.startOver.startOver = [self, serverOf](QString email, QString code, QString password,
                                               std::optional<QString> totp) -> QCoro::Task<std::optional<KitInfo>> {
        const QString server = serverOf();
        SecretKeyFlow flow = self;
        co_return co_await flow.startOver(server, email, code, password, totp);
    };
    api.startOver.signIn = [self, serverOf](QString email, QString password,
                                            QString totp) -> QCoro::Task<std::optional<KitInfo>> {
        const QString server = serverOf();
        SecretKeyFlow flow = self;
        const std::optional<QString> none;
        const std::optional<QString> code = totp;
        co_return co_await flow.signIn(server, email, password, none, code, false);
    };
    api.recover.strength = api.strength;
    api.recover.readKit = &kitReadByCore;
    api.recover.forgetKit = &kitForgottenByCore;
    api.recover.sendCode = [serverOf](QString email) -> QCoro::Task<void> {
        const QString server = serverOf();
        const std::string url = server.toStdString();
        const std::string address = email.toStdString();
        const std::optional<std::string> none;
        co_await core::vault::accountRecoverySendCode(url, address, none);
    };
    api.recover.recover = [self, serverOf](QString email, std::optional<QString> code, QString kit,
                                           QString password) -> QCoro::Task<KitInfo> {
        const QString server = serverOf();
        SecretKeyFlow flow = self;
        co_return co_await flow.accountRecover(server, email, code, kit, password);
    };
    api.sso.available = [serverOf]() -> QCoro::Task<bool> {
        const QString server = serverOf();
        const QString address = server;
        if (address.isEmpty()) co_return false;
        co_return co_await account::GoogleSignIn::providerAvailable(address);
    };
    api.sso.google = [serverOf]() -> QCoro::Task<enrolment::SsoOutcome> {
        const QString server = serverOf();
        account::GoogleSignIn::Hooks hooks;
        hooks.server = server;
        // Our sync server serves the web site's sign-in pages too.
        hooks.site = server.endsWith(QLatin1Char('/')) ? server : server + QLatin1Char('/');
        hooks.openBrowser = [](const QUrl &url) { browserOpener()(url); };
        hooks.exchange = [](std::string at, std::string code, std::string verifier) {
            return core::team::ssoExchange(at, code, verifier);
        };
        // The browser's own outcomes fail with SsoFailed, the code trade with the core's error.
        const wire::SsoAnswer answer = co_await account::GoogleSignIn::signInWithGoogle(hooks);
        enrolment::SsoOutcome outcome;
        outcome.action = QString::fromStdString(answer.action);
        outcome.email = QString::fromStdString(answer.email);
        if (answer.ssoToken) outcome.token = QString::fromStdString(*answer.ssoToken);
        co_return outcome;
    };
    api.sso.cancel = [] { account::GoogleSignIn::cancelPendingSignIn(); };
    api.sso.callbacks = [] { return account::GoogleSignIn::loopbackCallbacks(); };
    api.sso.setPassword = [serverOf](QString token, QString password,
                                     std::optional<QString> totp) -> QCoro::Task<QString> {
        const QString server = serverOf();
        const std::string url = server.toStdString();
        const std::string sso = token.toStdString();
        const std::string secret = password.toStdString();
        std::optional<std::string> code;
        if (totp) code = totp->toStdString();
        const std::string key = co_await core::team::ssoSetPassword(url, sso, code, secret);
        co_await core::vault::keychainSecretKeyWrite(key);
        co_return QString::fromStdString(key);
    };
    return api;
}

std::function<void(const QUrl &)> &SecretKeyFlow::browserOpener()
{
    static std::function<void(const QUrl &)> open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return open;
}

QCoro::Task<KitInfo> SecretKeyFlow::accountRecover(QString server, QString email, std::optional<QString> code,
                                                   QString kit, QString password)
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    const std::string url = server.toStdString();
    const std::string address = email.trimmed().toStdString();
    const std::string reference = kit.toStdString();
    const std::string secret = password.toStdString();
    std::optional<std::string> typed;
    if (code) typed = code->toStdString();
    const std::string token = vault::SyncService::deviceToken().toStdString();
    const std::string name = vault::SyncService::deviceName().toStdString();
    const wire::NewKit made = co_await core::vault::accountRecover(path, localKey, url, address, reference, secret,
                                                                   typed, token, name);
    co_await core::vault::keychainSecretKeyWrite(made.secretKey);
    if (made.recoveryCode.empty())
        throw core::Refusal(0, "recovery_kit_not_made", "The new password is set, but no new recovery kit was made");
    co_return KitInfo{QString::fromStdString(made.secretKey), QString::fromStdString(made.recoveryCode), email};
}

QCoro::Task<std::optional<KitInfo>> SecretKeyFlow::startOver(QString server, QString email, QString code,
                                                             QString password, std::optional<QString> totp)
{
    const VaultLocation location = _location;
    const std::string url = server.toStdString();
    const std::string address = email.trimmed().toStdString();
    const std::string typed = code.trimmed().toStdString();
    const std::string secret = password.toStdString();
    std::optional<std::string> second;
    if (totp) second = totp->toStdString();
    // Nothing on this device changes until the server has started the account over.
    const std::string newKey = co_await core::vault::accountStartOver(url, address, typed, second, address, secret);
    if (QFileInfo::exists(location.databasePath)) co_await removeLocal();
    co_await core::vault::keychainSecretKeyWrite(newKey);
    try {
        const std::optional<QString> key = QString::fromStdString(newKey);
        const std::optional<QString> noCode;
        co_return co_await signIn(server, email, password, key, noCode, false);
    } catch (const std::exception &error) {
        throw enrolment::StartOverSignInFailed(error);
    }
}

bool SecretKeyFlow::isVaultDamaged(const std::exception &error)
{
    return core::refusalCode(error) == QStringLiteral("local_database_damaged");
}

enrolment::UnlockHelpApi SecretKeyFlow::unlockHelpApi() const
{
    enrolment::UnlockHelpApi api;
    api.strength = [](QString password, QString email) -> QCoro::Task<int> {
        const std::string secret = password.toStdString();
        const std::string address = email.toStdString();
        const uint8_t score = co_await core::vault::passwordStrength(secret, address);
        co_return int(score);
    };
    api.readKit = &kitReadByCore;
    api.forgetKit = &kitForgottenByCore;
    const SecretKeyFlow flow = *this;
    api.recover = [flow](std::optional<QString> code, QString kit, QString password) -> QCoro::Task<KitInfo> {
        SecretKeyFlow own = flow;
        co_return co_await own.recover(code, kit, password);
    };
    api.sendCode = [](QString server, QString email) -> QCoro::Task<void> {
        const std::string url = server.toStdString();
        const std::string address = email.toStdString();
        const std::optional<std::string> none;
        co_await core::vault::accountRecoverySendCode(url, address, none);
    };
    return api;
}

QString SecretKeyFlow::normalizeSecretKey(const QString &text)
{
    return QString::fromStdString(core::vault::secretKeyNormalize(text.toStdString()));
}

bool SecretKeyFlow::takeSecuredNotice() const
{
    const std::string path = _location.databasePath.toStdString();
    if (!core::vault::vaultSecuredNotice(path)) return false;
    // Shown once: the core forgets it now.
    try {
        core::vault::vaultForgetSecuredNotice(path);
    } catch (const std::exception &) { }
    return true;
}

bool SecretKeyFlow::isSecretKeyNeeded(const std::exception &error)
{
    return enrolment::refusalCode(error) == QStringLiteral("secret_key_required");
}

bool SecretKeyFlow::isStoredKeyChanged(const std::exception &error)
{
    return enrolment::refusalCode(error) == QStringLiteral("secret_key_other_account");
}

QCoro::Task<int> SecretKeyFlow::strength(QString password)
{
    const std::string secret = password.toStdString();
    const std::string noEmail;
    const uint8_t score = co_await core::vault::passwordStrength(secret, noEmail);
    co_return int(score);
}

std::optional<KitInfo> SecretKeyFlow::unseenKit() const
{
    if (const auto kit = core::vault::vaultUnseenKit()) return kitOf(*kit);
    return std::nullopt;
}

void SecretKeyFlow::kitSeen() const { core::vault::vaultKitSeen(); }

QCoro::Task<void> SecretKeyFlow::removeLocal()
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    co_await core::vault::vaultRemoveFromDevice(path, localKey);
    location.traces.wipe();
    co_await forgetStoredKey();
}

QCoro::Task<void> SecretKeyFlow::forgetStoredKey() const
{
    try {
        co_await core::vault::keychainSecretKeyDelete();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Secret Key not forgotten: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<QString> SecretKeyFlow::setAside()
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    std::optional<std::string> secretKey;
    try {
        secretKey = co_await core::vault::keychainSecretKeyRead();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Secret Key not read: ") + QString::fromUtf8(error.what());
    }
    const std::string path = location.databasePath.toStdString();
    const QStringList before = enrolment::DeviceTraces::asideHolding(location.databasePath);
    const std::string aside = co_await core::vault::vaultSetAsideKeeping(path, localKey, secretKey);
    const QString name = QString::fromStdString(aside);
    QStringList made;
    for (const QString &copy : enrolment::DeviceTraces::asideHolding(location.databasePath))
        if (!before.contains(copy)) made << copy;
    // Only a copy told apart for certain takes the traces; otherwise they would reach another's.
    if (made.size() == 1) location.traces.moveAside(made.front());
    else location.traces.wipe();
    co_await forgetStoredKey();
    co_return name;
}

QCoro::Task<uint64_t> SecretKeyFlow::mergeAside(QString name, std::optional<QString> password)
{
    const VaultLocation location = _location;
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    const std::string id = name.toStdString();
    const QString copyFolder = location.databasePath + QStringLiteral(".aside/") + name;
    const std::optional<QString> holding = location.traces.holdAside(copyFolder);
    uint64_t merged = 0;
    try {
        if (password) {
            const std::string typed = password->toStdString();
            const wire::MergeInfo info = co_await core::vault::vaultMergeAsideWithPassword(path, localKey, id, typed);
            merged = info.merged;
        } else {
            const wire::MergeInfo info = co_await core::vault::vaultMergeAside(path, localKey, id);
            merged = info.merged;
        }
        enrolment::DeviceTraces::takeBack(location.databasePath);
        if (holding) location.traces.mergeIn(*holding);
    } catch (...) {
        if (holding) enrolment::DeviceTraces::putBack(*holding, copyFolder);
        throw;
    }
    co_return merged;
}

} // namespace shell
