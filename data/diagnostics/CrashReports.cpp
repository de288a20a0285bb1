#include "data/diagnostics/CrashReports.h"

#include "core_api/CoreErrors.h"
#include "data/AppFolders.h"
#include "data/PrivateFiles.h"
#include "data/diagnostics/CrashNative.h"
#include "data/diagnostics/CrashScrub.h"
#include "data/diagnostics/Product.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <atomic>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <memory>
#include <mutex>
#include <sys/utsname.h>
#include <typeinfo>

namespace product {

namespace {

const QRegularExpression &stepPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_.:-]{1,40}$"));
    return pattern;
}

const QRegularExpression &versionPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9][0-9.+]{0,23}$"));
    return pattern;
}

QString supportFile(const char *name)
{
    return QDir(appdata::AppFolders::applicationSupport()).filePath(QString::fromLatin1(name));
}

QString demangled(const char *name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

// "#3 shell::run() (qv:libApp.so:4660)": our libraries and the C++ runtime by name and offset,
// any other library by its path (which scrubbing takes out).
QStringList framesHere(int skip)
{
    void *addresses[64];
    const int count = backtrace(addresses, 64);
    QStringList frames;
    for (int i = skip; i < count; ++i) {
        Dl_info info{};
        QString function = QStringLiteral("???"), place;
        if (dladdr(addresses[i], &info) && info.dli_fname) {
            if (info.dli_sname) function = demangled(info.dli_sname);
            const QString path = QString::fromLocal8Bit(info.dli_fname);
            const QString name = path.section(QLatin1Char('/'), -1);
            const auto offset = quintptr(addresses[i]) - quintptr(info.dli_fbase);
            if (name.startsWith(QLatin1String("libApp")) || name.startsWith(QLatin1String("libzelvik")) ||
                name.startsWith(QLatin1String("libqv")) || name.startsWith(QLatin1String("quorvane")))
                place = QStringLiteral("qv:") + name + QLatin1Char(':') + QString::number(offset);
            else if (name.startsWith(QLatin1String("libstdc++")))
                place = QStringLiteral("std:") + name + QLatin1Char(':') + QString::number(offset);
            else place = path;
        }
        frames.append(QLatin1Char('#') + QString::number(i - skip) + QLatin1Char(' ') + function +
                      QStringLiteral(" (") + place + QLatin1Char(')'));
    }
    return frames;
}

QString machine()
{
    utsname names{};
    if (uname(&names) != 0) return QStringLiteral("linux_unknown");
    QString arch = QString::fromLatin1(names.machine).toLower();
    arch.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    return QStringLiteral("linux_") + arch;
}

// Set while a hook records, so that a message the recording itself logs is not recorded again.
thread_local bool t_recording = false;
QtMessageHandler g_previousHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
std::atomic<bool> g_terminating{false};

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !t_recording) {
        t_recording = true;
        const QStringList frames = framesHere(2);
        CrashReports *reports = &CrashReports::shared();
        if (QThread::currentThread() == reports->thread()) {
            reports->recordUiError(message, frames);
            if (type == QtFatalMsg) reports->saveQueueNow();
        } else {
            QMetaObject::invokeMethod(reports, [reports, message, frames] { reports->recordUiError(message, frames); });
        }
        t_recording = false;
    }
    if (g_previousHandler) g_previousHandler(type, context, message);
}

void onTerminate()
{
    if (!g_terminating.exchange(true)) {
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception &error) {
                CrashReports::shared().recordError(error, framesHere(1));
            } catch (...) { }
            CrashReports::shared().saveQueueNow();
        }
    }
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

// A report's body as posted, its keys in the report's order.
QByteArray reportBytes(const QJsonObject &body)
{
    return orderedJson(body, {"v", "p", "os", "m", "src", "t", "msg", "st", "steps", "at", "n"});
}

} // namespace

qint64 dayOf(qint64 millis) { return millis >= 0 ? millis / 86'400'000 : -((-millis + 86'399'999) / 86'400'000); }

QString osNumber(const QString &systemLabel)
{
    static const QRegularExpression number(
        QStringLiteral(R"((?<![\d.])(\d{1,3})(?:\.(\d{1,3}))?(?:\.(\d{1,3}))?(?!\d))"));
    const QRegularExpressionMatch m = number.match(systemLabel);
    if (!m.hasMatch()) return QStringLiteral("0");
    QStringList parts;
    for (int i = 1; i <= 3; ++i)
        if (m.capturedLength(i) > 0) parts.append(m.captured(i));
    return parts.join(QLatin1Char('.'));
}

QCoro::Task<int> postJson(QString address, QByteArray body)
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    request.setTransferTimeout(10'000);
    std::unique_ptr<QNetworkReply> reply(manager->post(request, body));
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    reply->readAll();
    if (!status.isValid()) throw std::runtime_error(reply->errorString().toStdString());
    co_return status.toInt();
}

CrashReports &CrashReports::shared()
{
    static CrashReports *reports = new CrashReports(QCoreApplication::instance());
    return *reports;
}

namespace {

// Reports are scrubbed on the event loop: the scrubbing rules are compiled on a pool thread as
// soon as reports are on, so that the first report does not pay for them.
void compileScrubbingAhead()
{
    static std::once_flag once;
    std::call_once(once, [] { QThreadPool::globalInstance()->start(&prepareScrubbing); });
}

} // namespace

CrashReports::CrashReports(QObject *parent) : QObject(parent)
{
    settingsFile = [] { return supportFile("crash_reports.json"); };
    queueFile = [] { return supportFile("crash_queue.json"); };
    zelvDir = [] { return supportFile("crash_reports/zelv"); };
    device = [] {
        const auto &info = AppInfo::loaded();
        return CrashDevice{QStringLiteral("linux"), osNumber(info ? info->osVersion : QString()), machine()};
    };
    version = []() -> std::optional<QString> {
        if (const auto &info = AppInfo::loaded()) return info->wire();
        return std::nullopt;
    };
    nativeTake = [](std::optional<QString> folder) { return crashNativeTake(std::move(folder)); };
    nativeSetEnabled = [](bool enabled, std::optional<QString> folder) {
        return crashNativeSetEnabled(enabled, std::move(folder));
    };
}

CrashReports::~CrashReports() = default;

void CrashReports::install()
{
    if (_installed) return;
    _installed = true;
    g_previousHandler = qInstallMessageHandler(onMessage);
    g_previousTerminate = std::set_terminate(onTerminate);
}

QCoro::Task<void> CrashReports::load()
{
    if (_loaded) co_return;
    _loaded = true;
    const auto settings = readJsonObject(settingsFile(), QStringLiteral("Crash report settings"));
    if (settings && !_touched) {
        _asked = settings->value(QLatin1String("asked")).toBool(false);
        _on = _asked && settings->value(QLatin1String("on")).toBool(false);
    }
    if (_on) compileScrubbingAhead();
    if (_on) co_await readQueue();
    Q_EMIT changed();
}

QCoro::Task<void> CrashReports::readQueue()
{
    const auto read = readJsonObject(queueFile(), QStringLiteral("Crash report queue"));
    if (!read) co_return;
    const QJsonObject &queue = *read;
    const QJsonValue day = queue.value(QLatin1String("day"));
    if (day.isDouble()) _day = qint64(day.toDouble());
    if (queue.value(QLatin1String("sent")).isDouble()) _sent = queue.value(QLatin1String("sent")).toInt();
    for (const QJsonValue &item : queue.value(QLatin1String("items")).toArray())
        if (item.isObject() && item.toObject().value(QLatin1String("b")).isObject() &&
            item.toObject().value(QLatin1String("sig")).isString())
            _items.append(item);
}

QByteArray CrashReports::queueBytes() const
{
    const QJsonObject queue{{QStringLiteral("day"), _day ? QJsonValue(*_day) : QJsonValue()},
                            {QStringLiteral("sent"), _sent},
                            {QStringLiteral("items"), _items}};
    return orderedJson(queue, {"day", "sent", "items"});
}

QCoro::Task<void> CrashReports::writeQueue(QPointer<CrashReports> self)
{
    // One writer at a time, each writing the queue as it is when it starts, so the file never
    // goes back to an older queue; a queue switched off meanwhile leaves no file.
    while (self && self->_on) {
        self->_saveAgain = false;
        const QString file = self->queueFile();
        const QByteArray bytes = self->queueBytes();
        try {
            co_await appdata::PrivateFiles::writeBytes(file, bytes);
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Crash reports not saved: ") + QString::fromUtf8(e.what());
        }
        if (!self) co_return;
        if (!self->_on) QFile::remove(file);
        if (!self->_saveAgain) break;
    }
    if (!self) co_return;
    self->_saving = false;
    Q_EMIT self->queueSaved();
}

void CrashReports::saveQueue()
{
    if (!_on) return;
    if (_saving) {
        _saveAgain = true;
        return;
    }
    _saving = true;
    writeQueue(this);
}

void CrashReports::saveQueueNow()
{
    if (!_on) return;
    try {
        appdata::PrivateFiles::writeBytesSync(queueFile(), queueBytes());
    } catch (const std::exception &) { }
}

QCoro::Task<void> CrashReports::save()
{
    const QByteArray text = QByteArray("{\"on\":") + (_on ? "true" : "false") +
        ",\"asked\":" + (_asked ? "true" : "false") + '}';
    try {
        const QString file = settingsFile();
        co_await appdata::PrivateFiles::writeBytes(file, text);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Crash report settings not saved: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> CrashReports::deleteQueue()
{
    QFile file(queueFile());
    if (file.exists() && !file.remove())
        qDebug().noquote() << QStringLiteral("Crash reports not deleted: ") + file.errorString();
    co_return;
}

QCoro::Task<void> CrashReports::syncNative()
{
    try {
        // Named, not temporaries: g++ 12 destroys a temporary of a co_await expression twice.
        std::optional<QString> folder;
        if (_on) folder = zelvDir();
        co_await nativeSetEnabled(_on, folder);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Native crash reports not switched: ") + QString::fromUtf8(e.what());
    }
}

void CrashReports::start(std::function<QString()> serverUrl)
{
    _serverUrl = std::move(serverUrl);
    _starting = true;
    [](CrashReports *self) -> QCoro::Task<void> {
        co_await self->load();
        co_await self->syncNative();
        co_await self->takeNative();
        self->_starting = false;
        try {
            co_await self->flush();
        } catch (const std::exception &) { }
    }(this);
}

QCoro::Task<void> CrashReports::setEnabled(bool value)
{
    _touched = true;
    _asked = true;
    _on = value;
    if (value) compileScrubbingAhead();
    if (!value) {
        _items = {};
        _steps = {};
        _sent = 0;
        _day.reset();
        if (_retry) _retry->stop();
    }
    Q_EMIT changed();
    co_await load();
    co_await save();
    if (!value) co_await deleteQueue();
    co_await syncNative();
}

void CrashReports::step(const QString &place, const QString &action)
{
    if (!_on || !stepPattern().match(place).hasMatch() || !stepPattern().match(action).hasMatch()) return;
    if (_steps.size() >= kMaxSteps) _steps.removeFirst();
    _steps.append(QJsonObject{{QStringLiteral("s"), place}, {QStringLiteral("a"), action}});
}

void CrashReports::resumed()
{
    step(QStringLiteral("app"), QStringLiteral("resumed"));
    kick(2000);
}

void CrashReports::paused() { step(QStringLiteral("app"), QStringLiteral("paused")); }

void CrashReports::recordError(const std::exception &error, const QStringList &frames)
{
    if (dynamic_cast<const core::CorePanic *>(&error)) return;
    record(now(), frames, QString::fromUtf8(error.what()), QStringLiteral("app_code"), demangled(typeid(error).name()));
}

void CrashReports::recordUiError(const QString &message, const QStringList &frames)
{
    record(now(), frames, message, QStringLiteral("ui_toolkit"), QStringLiteral("QtMessage"));
}

QCoro::Task<void> CrashReports::takeNative()
{
    if (!_on) co_return;
    std::vector<RawCrash> crashes;
    try {
        const std::optional<QString> folder = zelvDir();
        crashes = co_await nativeTake(folder);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Native crash reports not read: ") + QString::fromUtf8(e.what());
        co_return;
    }
    for (const RawCrash &crash : crashes)
        record(crash.time, crash.frames, crash.message,
               crash.kind == QLatin1String("zelv") ? crash.kind : QStringLiteral("native"),
               crash.type.value_or(QString()), crash.version, false);
}

std::optional<QJsonObject> CrashReports::reportBody(const QDateTime &time, const QStringList &frames,
                                                    const QString &message, const QString &src,
                                                    const std::optional<QJsonArray> &trail, const QString &type,
                                                    std::optional<QString> given) const
{
    if (!given) given = version ? version() : std::nullopt;
    if (!given || !versionPattern().match(*given).hasMatch()) return std::nullopt;
    const CrashDevice here = device();
    QString t = scrubCrashText(type);
    t.remove(QRegularExpression(QStringLiteral("[^\\x{20}-\\x{7e}]")));
    t = t.trimmed().left(120);
    if (t.isEmpty()) t = QStringLiteral("Error");
    QJsonArray steps;
    if (trail) {
        const qsizetype from = std::max<qsizetype>(0, trail->size() - kMaxSteps);
        for (qsizetype i = from; i < trail->size(); ++i) {
            const QJsonObject step = trail->at(i).toObject();
            const QString s = step.value(QLatin1String("s")).toString(), a = step.value(QLatin1String("a")).toString();
            if (stepPattern().match(s).hasMatch() && stepPattern().match(a).hasMatch()) steps.append(step);
        }
    }
    QJsonObject body;
    body.insert(QStringLiteral("v"), *given);
    body.insert(QStringLiteral("p"), here.platform);
    body.insert(QStringLiteral("os"), here.os);
    body.insert(QStringLiteral("m"), here.machine);
    body.insert(QStringLiteral("src"), src);
    body.insert(QStringLiteral("t"), t);
    body.insert(QStringLiteral("msg"), scrubCrashText(message));
    body.insert(QStringLiteral("st"), QJsonArray::fromStringList(scrubFrames(frames)));
    body.insert(QStringLiteral("steps"), steps);
    body.insert(QStringLiteral("at"), time.toMSecsSinceEpoch());
    body.insert(QStringLiteral("n"), 1);
    return body;
}

QString CrashReports::signature(const QString &src, const QString &type, const QJsonArray &frames)
{
    static const QRegularExpression number(QStringLiteral(R"(^#\d+\s+)")), hex(QStringLiteral("0x[0-9a-fA-F]+")),
        position(QStringLiteral(R"(:\d+(:\d+)?)")), offset(QStringLiteral(R"( \+ \d+)"));
    QStringList parts{src, type};
    for (const QJsonValue &value : frames) {
        if (parts.size() - 2 >= 5) break;
        QString frame = value.toString();
        frame.remove(number).remove(hex).remove(position).remove(offset);
        frame = frame.simplified();
        if (!frame.isEmpty()) parts.append(frame);
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

void CrashReports::record(const QDateTime &time, const QStringList &frames, const QString &message, const QString &src,
                          const QString &type, std::optional<QString> given, bool withSteps)
{
    if (!_on) return;
    const auto body = reportBody(time, frames, message, src, withSteps ? std::optional(_steps) : std::nullopt, type,
                                 std::move(given));
    if (!body) return;
    const QString sig = signature(src, body->value(QLatin1String("t")).toString(),
                                  body->value(QLatin1String("st")).toArray());
    for (qsizetype i = 0; i < _items.size(); ++i) {
        QJsonObject item = _items.at(i).toObject();
        if (item.value(QLatin1String("sig")).toString() != sig) continue;
        QJsonObject kept = item.value(QLatin1String("b")).toObject();
        kept.insert(QStringLiteral("n"), std::clamp(kept.value(QLatin1String("n")).toInt(1) + 1, 1, kMaxCount));
        item.insert(QStringLiteral("b"), kept);
        _items.replace(i, item);
        saveQueue();
        kick(3000);
        return;
    }
    _items.append(QJsonObject{{QStringLiteral("b"), *body},
                              {QStringLiteral("sig"), sig},
                              {QStringLiteral("tries"), 0},
                              {QStringLiteral("next"), 0}});
    while (_items.size() > kMaxQueued) _items.removeFirst();
    saveQueue();
    kick(3000);
}

qint64 CrashReports::backoffMs(int tries)
{
    const int exponent = std::clamp(tries - 1, 0, 10);
    return std::clamp<qint64>(qint64(30) << exponent, 30, 21'600) * 1000;
}

QCoro::Task<int> CrashReports::flush()
{
    if (!_serverUrl || _busy) co_return 0;
    co_await load();
    if (!_on || _items.isEmpty()) co_return 0;
    _busy = true;
    int delivered = 0;
    try {
        const qint64 millis = now().toMSecsSinceEpoch();
        if (!_day || dayOf(millis) != *_day) {
            _day = dayOf(millis);
            _sent = 0;
        }
        for (qsizetype i = _items.size() - 1; i >= 0; --i)
            if (qint64(_items.at(i)
                           .toObject()
                           .value(QLatin1String("b"))
                           .toObject()
                           .value(QLatin1String("at"))
                           .toDouble(0)) < millis - kMaxAgeMs)
                _items.removeAt(i);
        QString base = _serverUrl();
        if (base.endsWith(QLatin1Char('/'))) base.chop(1);
        const QString address = base + QStringLiteral("/api/v1/crash/report");
        const QJsonArray visit = _items;
        for (const QJsonValue &value : visit) {
            if (!_on || _sent >= kPerDay) break;
            const QJsonObject item = value.toObject();
            if (qint64(item.value(QLatin1String("next")).toDouble(0)) > millis) continue;
            int status = 0;
            try {
                const QByteArray bytes = reportBytes(item.value(QLatin1String("b")).toObject());
                status = co_await post(address, bytes);
            } catch (const std::exception &) {
                status = 0;
            }
            if (!_on) {
                _busy = false;
                co_return delivered;
            }
            if (status != 0) ++_sent;
            qsizetype at = -1;
            for (qsizetype i = 0; i < _items.size() && at < 0; ++i)
                if (_items.at(i).toObject().value(QLatin1String("sig")) == item.value(QLatin1String("sig"))) at = i;
            if (status >= 200 && status <= 299) {
                if (at >= 0) _items.removeAt(at);
                ++delivered;
                continue;
            }
            if (status != 0 && status != 429 && status < 500) {
                if (at >= 0) _items.removeAt(at);
                continue;
            }
            if (at >= 0) {
                QJsonObject failed = item;
                const int tries = failed.value(QLatin1String("tries")).toInt(0) + 1;
                failed.insert(QStringLiteral("tries"), tries);
                failed.insert(QStringLiteral("next"), millis + backoffMs(tries));
                _items.replace(at, failed);
            }
            break;
        }
        saveQueue();
        retryLater();
    } catch (...) {
        _busy = false;
        throw;
    }
    _busy = false;
    co_return delivered;
}

void CrashReports::retryLater()
{
    if (!_serverUrl || _items.isEmpty() || _sent >= kPerDay) return;
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const QJsonValue &item : _items)
        earliest = std::min(earliest, qint64(item.toObject().value(QLatin1String("next")).toDouble(0)));
    const qint64 wait = earliest - now().toMSecsSinceEpoch();
    if (wait > 0 && wait <= 3'600'000) kick(int(wait));
}

void CrashReports::kick(int delayMs)
{
    if (!_serverUrl || !_on) return;
    if (!_retry) {
        _retry = new QTimer(this);
        _retry->setSingleShot(true);
        connect(_retry, &QTimer::timeout, this, [this] {
            [](CrashReports *self) -> QCoro::Task<void> {
                try {
                    co_await self->flush();
                } catch (const std::exception &) { }
            }(this);
        });
    }
    _retry->start(delayMs);
}

int CrashReports::pendingDelayMs() const { return _retry && _retry->isActive() ? _retry->interval() : -1; }

} // namespace product
