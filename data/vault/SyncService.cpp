#include "data/vault/SyncService.h"

#include "data/AppFolders.h"
#include "data/DevicePrefs.h"
#include "data/PrivateFiles.h"
#include "data/vault/AppData.h"
#include "data/vault/VaultStore.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace vault {

namespace {

QString errorText(const std::exception &error) { return QString::fromUtf8(error.what()); }

void log(const QString &prefix, const std::exception &error) { qDebug().noquote() << prefix + errorText(error); }

} // namespace

QString SyncService::defaultServer()
{
    if (serverFromEnvironment()) return qEnvironmentVariable(kServerVariable).trimmed();
    return appdata::DevicePrefs::shared().syncServer;
}

bool SyncService::serverFromEnvironment() { return !qEnvironmentVariable(kServerVariable).trimmed().isEmpty(); }

std::optional<QString> SyncService::serverAddress(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    QString out = url.toString(QUrl::NormalizePathSegments);
    while (out.endsWith(QLatin1Char('/'))) out.chop(1);
    return out;
}

void SyncService::chooseServer(const QString &address)
{
    auto &prefs = appdata::DevicePrefs::shared();
    if (prefs.syncServer == address) return;
    prefs.change([address](appdata::DevicePrefs &p) { p.syncServer = address; });
}

SyncService::SyncService(AppData &data, std::shared_ptr<SyncCore> core, QObject *parent)
    : QObject(parent), _data(data), _core(std::move(core))
{
    _periodic = new QTimer(this);
    _periodic->setInterval(kPeriodSeconds * 1000);
    connect(_periodic, &QTimer::timeout, this, [this] { round(); });
    _soon = new QTimer(this);
    _soon->setSingleShot(true);
    connect(_soon, &QTimer::timeout, this, [this] { syncNow(); });
}

SyncService::~SyncService() { stopWatch(); }

std::optional<QString> SyncService::serverUrl() const
{
    const auto url = _core->serverUrl();
    if (!url) return std::nullopt;
    return QString::fromStdString(*url);
}

VaultStore *SyncService::vaultStore() const { return dynamic_cast<VaultStore *>(_data.store()); }

void SyncService::setState(SyncState state) { _state = state; }

void SyncService::start()
{
    if (!_oldServerChecked) {
        _oldServerChecked = true;
        const auto url = _core->serverUrl();
        if (isOldServer(url ? std::optional<QString>(QString::fromStdString(*url)) : std::nullopt)) {
            [](QPointer<SyncService> self) -> QCoro::Task<void> {
                co_await self->leaveOldServer();
                if (self) self->start();
            }(this);
            return;
        }
    }
    stop();
    if (linked()) {
        _data.forgetClock();
        _data.afterWrite = [this] { scheduleSoon(); };
        _periodic->start();
        _listening = true;
        watchVaults();
        syncNow();
        refreshEnrolRequests();
        return;
    }
    _state = _core->signedOutByServer() ? SyncState::signedOut : SyncState::off;
    if (_state == SyncState::signedOut) {
        _wipeRefusedKept = _core->wipeRefused();
        if (!_wipeRefusedKept) checkWipe();
    }
    if (!_accountDeleted && _core->deletedNotice(false)) _accountDeleted = true;
    _data.useDeviceClock();
    _data.purgeExpiredTrash();
    checkSecretKey();
    Q_EMIT changed();
}

void SyncService::stop()
{
    ++_generation;
    _again = false;
    _listening = false;
    _paused = _watchWasOn = false;
    _periodic->stop();
    _soon->stop();
    stopWatch();
    _data.afterWrite = nullptr;
}

void SyncService::stopWatch()
{
    if (!_watch) return;
    _watch->cancel();
    _watch.reset();
    _core->watchStop();
}

void SyncService::scheduleSoon() { _soon->start(kSoonMilliseconds); }

bool SyncService::hasChangesToSend() const { return _soon->isActive() || _again; }

QCoro::Task<void> SyncService::round()
{
    QPointer<SyncService> self(this);
    co_await syncNow();
    if (self) co_await refreshEnrolRequests();
}

void SyncService::watchVaults()
{
    stopWatch();
    _watch = _core->watch();
    _watch->listen(this, [this](const std::string &signal) {
        if (signal == "enrol") {
            refreshEnrolRequests();
        } else if (signal == "device_added") {
            deviceAdded = true;
            Q_EMIT changed();
        } else if (signal == "reconnected") {
            scheduleSoon();
            refreshEnrolRequests();
        } else if (signal == "signed_out") {
            // The pass is refused and turns the state to signed out, which the shells show.
            syncNow();
        } else {
            scheduleSoon();
        }
    });
}

void SyncService::appVisibilityChanged(bool visible)
{
    if (!_listening) return;
    if (visible) resume();
    else pause();
}

void SyncService::pause()
{
    if (_paused) return;
    _paused = true;
    _periodic->stop();
    if (_watch) {
        _watch->cancel();
        _watch.reset();
        _watchWasOn = true;
        _core->watchStop();
    }
}

void SyncService::resume()
{
    if (!_paused) return;
    _paused = false;
    const bool watchWasOn = _watchWasOn;
    _watchWasOn = false;
    if (!linked() || !watchWasOn) return;
    _periodic->start();
    watchVaults();
    syncNow();
    refreshEnrolRequests();
}

QCoro::Task<void> SyncService::syncNow()
{
    if (_busy) {
        _again = true;
        co_return;
    }
    QPointer<SyncService> self(this);
    _busy = true;
    const uint64_t mine = _generation;
    const SyncState before = _state;
    setState(SyncState::syncing);
    Q_EMIT changed();
    core::Failure failure;
    bool failed = false;
    try {
        co_await exchange(mine);
    } catch (const std::exception &error) {
        failed = true;
        failure = core::Failure::of(error);
    }
    if (!self) co_return;
    if (failed && current(mine)) {
        explain(failure, before);
        if (_state != SyncState::signedOut && !_accountDeleted) {
            co_await readStatus(mine);
            if (!self) co_return;
            if (VaultStore *store = vaultStore()) {
                bool changedVaults = false;
                try {
                    changedVaults = co_await vaultsChanged();
                } catch (const std::exception &) { }
                if (!self) co_return;
                if (changedVaults) co_await store->reload(_data);
                if (!self) co_return;
            }
        }
    }
    // A pass dropped by a stop or sign-out never leaves the state at "syncing".
    if (_state == SyncState::syncing) setState(before);
    _busy = false;
    Q_EMIT changed();
    if (_again) {
        _again = false;
        syncNow();
    }
}

QCoro::Task<void> SyncService::readStatus(uint64_t mine)
{
    // The service may be gone when the core answers (the app closing during a pass).
    QPointer<SyncService> self(this);
    try {
        const wire::AccountStatus status = co_await _core->accountStatus();
        if (!self || !current(mine)) co_return;
        _accountStatus = status;
        learnServerClock(status.serverTime);
    } catch (const std::exception &) { }
}

QCoro::Task<void> SyncService::exchange(uint64_t mine)
{
    QPointer<SyncService> self(this);
    if (!_data.clockKnown()) {
        co_await readStatus(mine);
        if (!self) co_return;
    }
    co_await _data.flushQuietly();
    if (!self) co_return;
    _data.purgeExpiredTrash();
    const wire::SyncSummary summary = co_await _core->sync();
    if (!self) co_return;
    if (!_data.movedItems.isEmpty()) {
        // Originals of moved items go once the server took their copies; their deletion goes
        // out with one more run.
        const qsizetype waiting = _data.movedItems.size();
        co_await _data.flushQuietly();
        if (!self) co_return;
        if (_data.movedItems.size() < waiting) _again = true;
    }
    bool reload = summary.received > 0 || summary.receivedOther > 0 || _reloadAgain;
    if (!reload) reload = co_await vaultsChanged();
    if (!self) co_return;
    if (reload) {
        if (VaultStore *store = vaultStore()) {
            const uint64_t failuresBefore = store->failureCount();
            co_await store->reload(_data);
            if (!self) co_return;
            _reloadAgain = store->failureCount() != failuresBefore;
        }
    }
    if (!current(mine)) co_return;
    _unverifiedKeys = summary.unverifiedKeys;
    _data.unverified.clear();
    for (const auto &key : summary.unverifiedKeys)
        if (key.holdsContent) _data.unverified.insert(QString::fromStdString(key.vaultId));
    _conflictCount = int(co_await _core->conflictCount());
    if (!self) co_return;
    if (summary.altered > 0 || summary.alteredOther > 0) _alteredSeen = true;
    checkSecretKey();
    const wire::AccountStatus status = co_await _core->accountStatus();
    if (!self || !current(mine)) co_return;
    setState(_alteredSeen ? SyncState::altered : SyncState::upToDate);
    _failure.reset();
    _accountStatus = status;
    learnServerClock(status.serverTime);
}

QCoro::Task<bool> SyncService::vaultsChanged()
{
    const auto listed = co_await _core->vaultList();
    QStringList theirs;
    for (const auto &vault : listed)
        theirs << QStringLiteral("%1/%2/%3")
                      .arg(QString::fromStdString(vault.id), QString::fromStdString(vault.role))
                      .arg(vault.count);
    QStringList ours;
    for (const auto &vault : _data.vaults())
        ours << QStringLiteral("%1/%2/%3").arg(vault.id, vault.role).arg(vault.count);
    theirs.sort();
    ours.sort();
    co_return theirs.join(QLatin1Char(',')) != ours.join(QLatin1Char(','));
}

void SyncService::explain(const core::Failure &failure, SyncState before)
{
    const QString code = failure.code().value_or(QString());
    // A failure that is no refusal is read by the number it holds ("503 Service Unavailable").
    const int status = failure.refusal
        ? failure.refusal->status()
        : QString(failure.text).remove(QRegularExpression(QStringLiteral("\\D"))).toInt();
    if (code == QLatin1String("update_required")) {
        _updateRequired = true;
        stop();
        // The pass is over: the state goes back to what it was before it, not "syncing" for ever.
        setState(before == SyncState::syncing ? SyncState::off : before);
    } else if (code == QLatin1String("not_signed_in")) {
        // No account here: nothing to sync, and nothing failed. A device the server signed out
        // during this pass (the status read before the exchange met the refusal) is signed out,
        // and the wipe its account may have ordered is checked now, not at the next start.
        stop();
        _failure.reset();
        if (_core->signedOutByServer()) {
            _accountStatus.reset();
            _conflictCount = 0;
            _enrolRequests.clear();
            setState(SyncState::signedOut);
            _wipeRefusedKept = _core->wipeRefused();
            if (!_wipeRefusedKept) checkWipe();
        } else {
            setState(SyncState::off);
        }
    } else if (code == QLatin1String("vault_started_over")) {
        setState(SyncState::startedOver);
        stop();
    } else if (code == QLatin1String("deletion_scheduled") || code == QLatin1String("account_deleted")) {
        accountGone(false);
    } else if (code == QLatin1String("unauthorized") || code == QLatin1String("vault_restored")) {
        signedOutHere(code == QLatin1String("vault_restored"));
    } else if (code == QLatin1String("team_2fa_required")) {
        setState(SyncState::teamTwoFactor);
    } else if (code == QLatin1String("network") || status >= 500) {
        setState(SyncState::offline);
    } else {
        setState(SyncState::failed);
        _failure = failure;
    }
}

void SyncService::signedOutHere(bool restored)
{
    try {
        _core->forgetSignIn(restored);
    } catch (const std::exception &error) {
        log(QStringLiteral("Sign in not forgotten: "), error);
    }
    stop();
    _accountStatus.reset();
    _conflictCount = 0;
    _enrolRequests.clear();
    setState(SyncState::signedOut);
    if (!restored) checkWipe();
}

void SyncService::accountGone(bool left)
{
    if (!left) {
        try {
            _core->leaveDeleted();
        } catch (const std::exception &error) {
            log(QStringLiteral("Deleted account not left: "), error);
        }
    }
    ++_generation;
    stop();
    _accountStatus.reset();
    _failure.reset();
    _conflictCount = 0;
    _enrolRequests.clear();
    _unverifiedKeys.clear();
    _data.unverified.clear();
    _accountDeleted = true;
    setState(SyncState::off);
    _data.useDeviceClock();
    if (VaultStore *store = vaultStore()) store->reload(_data);
    Q_EMIT changed();
}

QCoro::Task<void> SyncService::checkWipe()
{
    if (!wipeCheck || _wipeChecking) co_return;
    QPointer<SyncService> self(this);
    _wipeChecking = true;
    try {
        const int result = co_await wipeCheck();
        if (!self) co_return;
        if (result == 1 && wipe) co_await wipe();
        else if (result == 2) {
            _wipeRefusedKept = true;
            Q_EMIT changed();
        }
    } catch (const std::exception &error) {
        log(QStringLiteral("Wipe order not checked: "), error);
    }
    if (self) _wipeChecking = false;
}

QCoro::Task<void> SyncService::sendPendingNow()
{
    if (!linked()) co_return;
    _soon->stop();
    co_await syncNow();
}

QCoro::Task<void> SyncService::refreshAccount()
{
    QPointer<SyncService> self(this);
    try {
        const wire::AccountStatus status = co_await _core->accountStatus();
        if (!self) co_return;
        _accountStatus = status;
        learnServerClock(status.serverTime);
    } catch (const std::exception &) { }
    if (self) Q_EMIT changed();
}

QCoro::Task<void> SyncService::refreshEnrolRequests()
{
    if (!linked()) co_return;
    QPointer<SyncService> self(this);
    try {
        auto requests = co_await _core->enrolRequests();
        if (!self) co_return;
        _enrolRequests = std::move(requests);
        Q_EMIT changed();
    } catch (const std::exception &error) {
        log(QStringLiteral("Device requests not read: "), error);
    }
}

QCoro::Task<bool> SyncService::signOut()
{
    QPointer<SyncService> self(this);
    co_await _data.flushQuietly();
    if (!self) co_return true;
    ++_generation;
    bool heard = true;
    // A device signed out already (by the server, or before) has no session to end.
    if (linked()) {
        try {
            co_await _core->logout();
        } catch (const std::exception &error) {
            heard = false;
            log(QStringLiteral("Sign out not heard by the server: "), error);
        }
    }
    if (!self) co_return heard;
    stop();
    _accountStatus.reset();
    _conflictCount = 0;
    setState(SyncState::off);
    Q_EMIT changed();
    co_return heard;
}

QCoro::Task<void> SyncService::signInAgain(QString password, std::optional<QString> secretKey,
                                           std::optional<QString> code)
{
    QPointer<SyncService> self(this);
    co_await _data.flushQuietly();
    co_await leaveOldServer();
    const std::string server = defaultServer().isEmpty() ? serverUrl().value_or(QString()).toStdString()
                                                         : defaultServer().toStdString();
    const std::string secret = password.toStdString();
    std::optional<std::string> codeText;
    if (code) codeText = code->toStdString();
    std::optional<std::string> keyText;
    if (secretKey) keyText = secretKey->toStdString();
    const std::string token = deviceToken().toStdString();
    const std::string name = deviceName().toStdString();
    co_await _core->signInAgain(server, secret, codeText, keyText, token, name);
    if (self) start();
}

QCoro::Task<void> SyncService::deleteAccount(QString password)
{
    QPointer<SyncService> self(this);
    std::exception_ptr failure;
    bool notLeft = false;
    try {
        const std::string secret = password.toStdString();
        co_await _core->deleteAccount(secret);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        notLeft = core::refusalCode(error) == QStringLiteral("deleted_not_left");
    }
    if (!self) co_return;
    if (!failure || notLeft) {
        accountGone(!failure);
        co_return;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> SyncService::leaveOldServer()
{
    const auto url = _core->serverUrl();
    std::optional<QString> address;
    if (url) address = QString::fromStdString(*url);
    if (!isOldServer(address)) co_return;
    QPointer<SyncService> self(this);
    const bool wasLinked = linked();
    try {
        co_await _data.flushQuietly();
        const std::string server = defaultServer().toStdString();
        co_await _core->leaveServer(server);
        if (self) leftOldServer = wasLinked;
    } catch (const std::exception &error) {
        log(QStringLiteral("Old server not left: "), error);
    }
}

QCoro::Task<std::optional<QString>> SyncService::webLink(QString path)
{
    if (!linked()) co_return std::nullopt;
    const std::string sitePath = path.toStdString();
    const std::string link = co_await _core->webLink(sitePath);
    co_return QString::fromStdString(link);
}

bool SyncService::takeAccountDeleted()
{
    if (!_accountDeleted) return false;
    _accountDeleted = false;
    _core->deletedNotice(true);
    return true;
}

void SyncService::learnServerClock(qint64 serverTimeMs)
{
    const qint64 deviceMs = QDateTime::currentMSecsSinceEpoch();
    _data.setClockOffset(std::chrono::milliseconds(serverTimeMs - deviceMs));
}

std::optional<wire::EnrolRequestItem> SyncService::takeEnrolRequest()
{
    std::vector<wire::EnrolRequestItem> candidates;
    for (const auto &request : _enrolRequests)
        if (!_shownRequests.contains(QString::fromStdString(request.id))) candidates.push_back(request);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &a, const auto &b) { return a.requestedAt > b.requestedAt; });
    if (candidates.empty()) return std::nullopt;
    auto chosen = candidates.front();
    if (_showAgainId)
        for (const auto &c : candidates)
            if (QString::fromStdString(c.id) == *_showAgainId) chosen = c;
    _shownRequests.insert(QString::fromStdString(chosen.id));
    for (const auto &request : _enrolRequests)
        if (request.deviceName == chosen.deviceName && request.requestedAt < chosen.requestedAt)
            _shownRequests.insert(QString::fromStdString(request.id));
    if (_showAgainId == QString::fromStdString(chosen.id)) _showAgainId.reset();
    return chosen;
}

QCoro::Task<bool> SyncService::showEnrolRequest(QString id)
{
    QPointer<SyncService> self(this);
    co_await refreshEnrolRequests();
    if (!self || !enrolRequestOpen(id)) co_return false;
    _shownRequests.remove(id);
    _showAgainId = id;
    Q_EMIT changed();
    co_return true;
}

bool SyncService::enrolRequestOpen(const QString &id) const
{
    return std::any_of(_enrolRequests.begin(), _enrolRequests.end(),
                       [&](const auto &request) { return QString::fromStdString(request.id) == id; });
}

void SyncService::checkSecretKey()
{
    const auto notice = _core->secretKeyNotice();
    if (!notice || _takenNotices.contains(int(*notice)) || notice == _pendingNotice) return;
    _pendingNotice = notice;
    Q_EMIT changed();
}

std::optional<SecretKeyNotice> SyncService::takeSecretKeyNotice()
{
    const auto notice = _pendingNotice;
    _pendingNotice.reset();
    if (notice) _takenNotices.insert(int(*notice));
    return notice;
}

std::optional<QString> SyncService::safeServerText(const QString &text)
{
    static const QRegularExpression address(
        QStringLiteral("[a-z][a-z0-9+.-]*://|(^|[\\s(])/[a-z0-9_-]+/|\\b\\d{1,3}(\\.\\d{1,3}){3}\\b|"
                       "\\b[a-z0-9-]+(\\.[a-z0-9-]+)*\\.(com|net|org|io|dev|app)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (text.size() > 512 || address.match(text).hasMatch()) return std::nullopt;
    return text;
}

bool SyncService::isOldServer(const std::optional<QString> &url)
{
    // With no server chosen, the account's own server is the one to stay on.
    if (!url || url->trimmed().isEmpty() || defaultServer().isEmpty()) return false;
    const auto plain = [](QString value) {
        value = value.trimmed().toLower();
        while (value.endsWith(QLatin1Char('/'))) value.chop(1);
        return value;
    };
    return plain(*url) != plain(defaultServer());
}

QString SyncService::deviceToken()
{
    const QString file = appdata::AppFolders::applicationSupport() + QStringLiteral("/device-id");
    QFile existing(file);
    if (existing.exists() && existing.open(QIODevice::ReadOnly)) return QString::fromUtf8(existing.readAll());
    QString token;
    for (int i = 0; i < 16; ++i) token += QString::number(QRandomGenerator::system()->bounded(16), 16);
    appdata::PrivateFiles::writeBytesSync(file, token.toUtf8());
    return token;
}

QString SyncService::deviceName()
{
    QString name = QSysInfo::machineHostName();
    name.remove(QRegularExpression(QStringLiteral("\\.local$")));
    return name;
}

} // namespace vault
