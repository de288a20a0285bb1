#include "app/recordings/service/RecordingService.h"

#include "core_api/ShownText.h"
#include "core_api/modules/Recording.h"
#include "core_api/modules/Vault.h"
#include "data/AppFolders.h"
#include "data/NextEmission.h"
#include "data/PrivateFiles.h"
#include "data/diagnostics/Product.h"
#include "terminal/session/TerminalSession.h"

#include <qcoro/qcorosignal.h>

#include <QDebug>
#include <QGuiApplication>

namespace recordings {

namespace {

class CoreRecordings final : public RecordingCore {
public:
    QCoro::Task<void> open() override
    {
        const QString folder = appdata::AppFolders::applicationSupport() + QStringLiteral("/recordings");
        const QString path = co_await appdata::PrivateFiles::dir(folder);
        const std::vector<uint8_t> key = co_await core::vault::keychainLocalKeyRef();
        co_await core::recording::recordingInit(path.toStdString(), key);
    }
    QCoro::Task<std::optional<std::string>> loadSettings() override { return core::recording::recordingSettingsLoad(); }
    QCoro::Task<void> saveSettings(std::string json) override { co_await core::recording::recordingSettingsSave(json); }
    QCoro::Task<void> start(uint64_t sessionId, wire::RecordingStart options) override
    {
        co_await core::recording::recordingStart(sessionId, options);
    }
    QCoro::Task<void> stop(uint64_t sessionId) override { co_await core::recording::recordingStop(sessionId); }
    wire::RecordingState state(uint64_t sessionId) override { return core::recording::recordingState(sessionId); }
    QCoro::Task<std::vector<wire::RecordingItem>> list() override { return core::recording::recordingList(); }
    QCoro::Task<uint64_t> usedBytes() override { return core::recording::recordingUsedBytes(); }
    QCoro::Task<void> enforceLimit(uint64_t limitBytes) override
    {
        co_await core::recording::recordingEnforceLimit(limitBytes);
    }
    QCoro::Task<void> remove(std::string id) override { co_await core::recording::recordingDelete(id); }
    QCoro::Task<void> exportReport(std::string id, std::string path, bool showServer, std::string appVersion,
                                   std::optional<std::string> password, std::string labels, std::string language,
                                   std::string reportName) override
    {
        co_await core::recording::recordingExport(id, path, showServer, appVersion, password, labels, language,
                                                  reportName);
    }
    QCoro::Task<void> exportPlayer(std::string id, std::string path, bool showServer, std::string appVersion,
                                   std::optional<std::string> password, std::string labels,
                                   std::string language) override
    {
        co_await core::recording::recordingExportPlayer(id, path, showServer, appVersion, password, labels, language);
    }
    QCoro::Task<wire::ReportCheck> verify(std::string path) override { return core::recording::recordingVerify(path); }
};

// The app is on screen (or its state is not known yet): the live check runs only then.
bool onScreen()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app) return true;
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

} // namespace

std::shared_ptr<RecordingCore> RecordingCore::real() { return std::make_shared<CoreRecordings>(); }

QString RecordingService::appVersion() const
{
    if (!_appVersion.isEmpty()) return _appVersion;
    const auto &info = product::AppInfo::loaded();
    return info ? info->wire() : QString();
}

RecordingService::RecordingService(std::shared_ptr<RecordingCore> core, QObject *parent)
    : QObject(parent), _core(std::move(core))
{
    _watch.setInterval(kCheckMs);
    connect(&_watch, &QTimer::timeout, this, [this] {
        if (onScreen()) check();
    });
    // Coming back on screen checks at once, as a tick missed while away would have.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (_watch.isActive() && state == Qt::ApplicationActive) check();
        });
    }
}

RecordingService &RecordingService::of(QObject &owner)
{
    if (auto *service = owner.findChild<RecordingService *>(QString(), Qt::FindDirectChildrenOnly)) return *service;
    return *new RecordingService(RecordingCore::real(), &owner);
}

QCoro::Task<void> RecordingService::prepare()
{
    if (_prepared) co_return;
    if (_preparing) {
        const auto [ok, error] = co_await appdata::nextEmission(this, &RecordingService::prepareFinished);
        if (!ok) throw std::runtime_error(error.toStdString());
        co_return;
    }
    _preparing = true;
    QPointer<RecordingService> self(this);
    QString failure;
    try {
        co_await runPrepare();
    } catch (const std::exception &e) {
        failure = core::shownError(e);
        if (failure.isEmpty()) failure = QStringLiteral("the recordings store could not be opened");
    }
    if (!self) co_return;
    _preparing = false;
    _prepared = failure.isEmpty();
    Q_EMIT prepareFinished(_prepared, failure);
    if (!_prepared) throw std::runtime_error(failure.toStdString());
    Q_EMIT changed();
}

QCoro::Task<void> RecordingService::runPrepare()
{
    const std::shared_ptr<RecordingCore> core = _core;
    co_await core->open();
    std::optional<std::string> stored;
    try {
        stored = co_await core->loadSettings();
    } catch (const std::exception &e) {
        // Settings that cannot be read leave the defaults; the store itself is open.
        qDebug() << "Recording settings not read:" << e.what();
    }
    if (stored)
        if (auto settings = appdata::RecordingSettings::fromJson(*stored)) _settings = std::move(*settings);
}

QCoro::Task<void> RecordingService::reload()
{
    QPointer<RecordingService> self(this);
    co_await prepare();
    const std::shared_ptr<RecordingCore> core = _core;
    auto list = co_await core->list();
    if (!self) co_return;
    _recordings = std::move(list);
    Q_EMIT changed();
}

std::vector<RecordingService::Live>::iterator RecordingService::findLive(const terminal::TerminalSession *session)
{
    return std::find_if(_live.begin(), _live.end(), [&](const Live &l) { return l.session == session; });
}

QCoro::Task<bool> RecordingService::start(terminal::TerminalSession *session, std::optional<QString> hostId,
                                          std::vector<wire::KnownSecret> secrets, QString title)
{
    QPointer<RecordingService> self(this);
    QPointer<terminal::TerminalSession> target(session);
    co_await prepare();
    if (!self || !target || target->disposed()) co_return false;
    if (target->recording()) co_return true;
    const std::shared_ptr<RecordingCore> core = _core;
    if (!_settings.deleteOldest) {
        const uint64_t used = co_await usedBytes();
        if (!self || !target) co_return false;
        if (used >= limitBytes()) {
            target->setRecording(false, false, true, false);
            co_return false;
        }
    }
    wire::RecordingStart options;
    if (hostId) options.hostId = hostId->toStdString();
    options.title = title.toStdString();
    options.secrets = std::move(secrets);
    options.redact = _settings.redact || target->hideSensitive();
    options.typedInput = _settings.typedInput;
    options.appVersion = appVersion().toStdString();
    options.partBytes = kPartBytes;
    options.limitBytes = limitBytes();
    options.deleteOldest = _settings.deleteOldest;
    options.cols = uint16_t(std::max(1, target->cols()));
    options.rows = uint16_t(std::max(1, target->rows()));
    const uint64_t id = target->id();
    try {
        co_await core->start(id, std::move(options));
    } catch (const std::exception &e) {
        qDebug() << "Recording did not start:" << e.what();
        co_return false;
    }
    if (!self) co_return false;
    if (!target) {
        // The session went while the core started: its recording ends with it.
        co_await core->stop(id);
        co_return false;
    }
    target->setRecording(true);
    _live.push_back({target, id, title});
    if (!_watch.isActive()) _watch.start();
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<void> RecordingService::stop(terminal::TerminalSession *session, bool idle)
{
    if (!session || !session->recording()) co_return;
    QPointer<RecordingService> self(this);
    session->setRecording(false, false, false, idle);
    uint64_t id = session->id();
    if (auto it = findLive(session); it != _live.end()) {
        id = it->id;
        _live.erase(it);
    }
    const std::shared_ptr<RecordingCore> core = _core;
    co_await core->stop(id);
    if (!self) co_return;
    stopWatchIfIdle();
    co_await reload();
}

QCoro::Task<void> RecordingService::stopAll()
{
    QPointer<RecordingService> self(this);
    std::vector<Live> copy = _live;
    const std::shared_ptr<RecordingCore> core = _core;
    for (const Live &l : copy) {
        if (!self) co_return;
        if (l.session) {
            co_await stop(l.session);
        } else {
            // The session object is gone; its recording still ends in the core.
            if (auto it = findLive(nullptr); it != _live.end()) _live.erase(it);
            co_await core->stop(l.id);
        }
    }
    if (self) stopWatchIfIdle();
}

void RecordingService::check()
{
    bool changedAny = false;
    std::vector<uint64_t> toStop;
    const std::vector<Live> copy = _live;
    for (const Live &l : copy) {
        terminal::TerminalSession *s = l.session;
        const auto drop = [&] {
            _live.erase(std::find_if(_live.begin(), _live.end(),
                                     [&](const Live &x) { return x.id == l.id && x.session == l.session; }));
            changedAny = true;
        };
        if (!s || s->disposed() || (s->state() == terminal::SessionState::closed && s->recording())) {
            if (s) s->setRecording(false);
            drop();
            toStop.push_back(l.id);
            continue;
        }
        const wire::RecordingState state = _core->state(l.id);
        if (state == wire::RecordingState::On) continue;
        s->setRecording(false, state == wire::RecordingState::Failed, state == wire::RecordingState::Full, false);
        drop();
    }
    stopWatchIfIdle();
    if (changedAny) {
        Q_EMIT changed();
        // Not waited for: the stops go first, so that the list read after them shows them ended.
        [](QPointer<RecordingService> self, std::shared_ptr<RecordingCore> core,
           std::vector<uint64_t> ids) -> QCoro::Task<void> {
            for (const uint64_t id : ids) co_await core->stop(id);
            try {
                if (self) co_await self->reload();
            } catch (const std::exception &e) {
                qDebug() << "Recordings not listed:" << e.what();
            }
        }(this, _core, std::move(toStop));
    }
}

void RecordingService::stopWatchIfIdle()
{
    if (_live.empty()) _watch.stop();
}

QCoro::Task<void> RecordingService::remove(QString id)
{
    const std::shared_ptr<RecordingCore> core = _core;
    QPointer<RecordingService> self(this);
    co_await core->remove(id.toStdString());
    if (self) co_await reload();
}

QCoro::Task<uint64_t> RecordingService::usedBytes()
{
    co_await prepare();
    const std::shared_ptr<RecordingCore> core = _core;
    co_return co_await core->usedBytes();
}

std::vector<std::pair<terminal::TerminalSession *, QString>> RecordingService::live() const
{
    std::vector<std::pair<terminal::TerminalSession *, QString>> out;
    for (const Live &l : _live)
        if (l.session) out.emplace_back(l.session.data(), l.title);
    return out;
}

QCoro::Task<void> RecordingService::saveSettings()
{
    QPointer<RecordingService> self(this);
    // The core may finish two writes in either order, so one goes at a time, and each caller
    // returns once a write that began after its change has ended: an older state never stays stored.
    const uint64_t mine = ++_settingsWanted;
    co_await prepare();
    while (self && _settingsStored < mine) {
        if (_settingsWriting) {
            co_await qCoro(this, &RecordingService::settingsWriteEnded);
            continue;
        }
        _settingsWriting = true;
        const uint64_t covers = _settingsWanted;
        const std::shared_ptr<RecordingCore> core = _core;
        try {
            auto writing = core->saveSettings(_settings.toJson());
            co_await std::move(writing);
        } catch (...) {
            // Those waiting try again themselves; this caller hears why its write failed.
            if (self) {
                _settingsWriting = false;
                Q_EMIT settingsWriteEnded();
            }
            throw;
        }
        if (!self) co_return;
        _settingsWriting = false;
        _settingsStored = std::max(_settingsStored, covers);
        Q_EMIT settingsWriteEnded();
    }
    if (self) Q_EMIT changed();
}

QCoro::Task<void> RecordingService::applyDeleteOldest()
{
    if (!_settings.deleteOldest) co_return;
    const std::shared_ptr<RecordingCore> core = _core;
    co_await core->enforceLimit(limitBytes());
}

QCoro::Task<void> RecordingService::setDeleteOldest(bool on)
{
    QPointer<RecordingService> self(this);
    _settings.deleteOldest = on;
    co_await saveSettings();
    if (!self) co_return;
    co_await applyDeleteOldest();
    if (!self) co_return;
    co_await reload();
}

QCoro::Task<void> RecordingService::setLimit(int gb)
{
    QPointer<RecordingService> self(this);
    _settings.limitGb = gb;
    co_await saveSettings();
    if (!self) co_return;
    co_await applyDeleteOldest();
    if (!self) co_return;
    co_await reload();
}

QCoro::Task<void> RecordingService::exportRecording(ExportJob job)
{
    std::optional<std::string> password;
    if (job.password && !job.password->isEmpty()) password = job.password->toStdString();
    auto core = _core;
    std::string id = job.id.toStdString();
    std::string path = job.path.toStdString();
    // A report names the app that made it: the app information is read first when it was not.
    QString wire = appVersion();
    if (wire.isEmpty()) wire = product::AppInfo::load().wire();
    std::string version = wire.toStdString();
    std::string labels = job.labels.toStdString();
    std::string language = job.language.toStdString();
    std::string reportName = job.reportName.toStdString();
    if (job.format == ExportFormat::report)
        co_await core->exportReport(id, path, job.showServer, version, password, labels, language, reportName);
    else co_await core->exportPlayer(id, path, job.showServer, version, password, labels, language);
}

QCoro::Task<wire::ReportCheck> RecordingService::verify(QString path)
{
    co_await prepare();
    auto core = _core;
    std::string file = path.toStdString();
    wire::ReportCheck check = co_await core->verify(file);
    co_return check;
}

} // namespace recordings
