#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace product {

struct RawCrash;

// The whole UTC days since 1970 of a time in milliseconds: what the daily limits count by.
qint64 dayOf(qint64 millis);

// Posts a JSON body and answers the HTTP status; a failure or a time-out (10 s a stage) throws.
QCoro::Task<int> postJson(QString address, QByteArray body);

struct CrashDevice {
    QString platform, os, machine;
};
// "12" of "Debian 12", "1.2.3" of "Fedora 1.2.3.4"; "0" without a number.
QString osNumber(const QString &systemLabel);

// The opt-in crash reports: while on, the app's own uncaught errors, the toolkit's critical
// messages, our crash handler's reports and the core's panics become small scrubbed reports that
// wait in a queue file and go to the sync server one by one, ten a UTC day at most, with back-off.
class CrashReports final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueued = 20;
    static constexpr int kMaxCount = 1000;
    static constexpr int kMaxSteps = 10;
    static constexpr int kPerDay = 10;
    static constexpr qint64 kMaxAgeMs = 604'800'000;

    static CrashReports &shared();
    explicit CrashReports(QObject *parent = nullptr);
    ~CrashReports() override;

    bool on() const { return _on; }
    bool asked() const { return _asked; }
    bool loaded() const { return _loaded; }

    // Hooks the process's uncaught exceptions and the toolkit's critical messages, once.
    void install();
    QCoro::Task<void> load();
    // Keeps the server's address and, without waiting: load, native switch, native reports, send.
    void start(std::function<QString()> serverUrl);
    QCoro::Task<void> setEnabled(bool value);
    // A place and what happened there ("vault", "hosts"), kept (the last ten) while on.
    void step(const QString &place, const QString &action);

    // The app back in front: a step, and a send two seconds later; sent to the back: a step.
    void resumed();
    void paused();

    // An error of our own code (its type, message and frames); a core panic records nothing.
    void recordError(const std::exception &error, const QStringList &frames);
    void recordUiError(const QString &message, const QStringList &frames);
    // The reports of the crash handler and the core taken at start.
    QCoro::Task<void> takeNative();
    // Sends what is due; answers how many were delivered.
    QCoro::Task<int> flush();

    // The body of one report; none without a usable version.
    std::optional<QJsonObject> reportBody(const QDateTime &time, const QStringList &frames, const QString &message,
                                          const QString &src, const std::optional<QJsonArray> &trail,
                                          const QString &type, std::optional<QString> version) const;
    static QString signature(const QString &src, const QString &type, const QJsonArray &frames);
    static qint64 backoffMs(int tries);

    // Seams: files, clock, poster, device, version, native sides; the app's by default.
    std::function<QString()> settingsFile, queueFile, zelvDir;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<QCoro::Task<int>(QString, QByteArray)> post = postJson;
    std::function<CrashDevice()> device;
    std::function<std::optional<QString>()> version;
    std::function<QCoro::Task<std::vector<RawCrash>>(std::optional<QString>)> nativeTake;
    std::function<QCoro::Task<void>(bool, std::optional<QString>)> nativeSetEnabled;

    const QJsonArray &queue() const { return _items; }
    const QJsonArray &steps() const { return _steps; }
    int sentToday() const { return _sent; }
    // The pending send's delay, or -1 when none is pending.
    int pendingDelayMs() const;

    // Writes the queue now, on this thread: for the last moments of a process.
    void saveQueueNow();
    // A write of the queue file is under way (`queueSaved` comes when it ends).
    bool saving() const { return _saving; }
    // Nothing of the start, a send or a write is under way.
    bool idle() const { return !_saving && !_busy && !_starting; }

Q_SIGNALS:
    void changed();
    void queueSaved();

private:
    void record(const QDateTime &time, const QStringList &frames, const QString &message, const QString &src,
                const QString &type, std::optional<QString> version = std::nullopt, bool withSteps = true);
    QCoro::Task<void> readQueue();
    void saveQueue();
    static QCoro::Task<void> writeQueue(QPointer<CrashReports> self);
    QCoro::Task<void> save();
    QCoro::Task<void> deleteQueue();
    QCoro::Task<void> syncNative();
    void retryLater();
    void kick(int delayMs);
    QByteArray queueBytes() const;

    bool _on = false, _asked = false, _loaded = false, _touched = false, _busy = false, _installed = false;
    bool _saving = false, _saveAgain = false, _starting = false;
    QJsonArray _items, _steps;
    std::optional<qint64> _day;
    int _sent = 0;
    std::function<QString()> _serverUrl;
    QTimer *_retry = nullptr;
    std::optional<QCoro::Task<void>> _loading;
};

} // namespace product
