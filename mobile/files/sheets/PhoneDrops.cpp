#include "mobile/files/sheets/PhoneDrops.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/lock/service/AppLock.h"
#include "data/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariantMap>

namespace mobile::files {

namespace {

// Calls a method and ignores the answer and any failure: a missing host is the normal case here.
QCoro::Task<void> callIgnoring(channels::MethodChannel channel, QString method, QVariant arguments)
{
    try {
        co_await channel.invokeMethod(method, arguments);
    } catch (const std::exception &) { }
}

QStringList pathsOf(const QVariant &value)
{
    QStringList out;
    for (const QVariant &item : value.toList())
        if (item.canConvert<QString>()) out << item.toString();
    return out;
}

bool isUuid(const QString &text)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return uuid.match(text).hasMatch();
}

} // namespace

PhoneDrops &PhoneDrops::instance()
{
    static PhoneDrops *drops = new PhoneDrops();
    return *drops;
}

PhoneDrops::PhoneDrops(QObject *parent) : QObject(parent) { }

PhoneDrops::~PhoneDrops()
{
    if (_messenger) channels::MethodChannel(_messenger, QString::fromLatin1(kChannel)).setMethodCallHandler({});
}

std::function<QString()> &PhoneDrops::temporaryFolder()
{
    static std::function<QString()> folder = [] { return appdata::AppFolders::temporary(); };
    return folder;
}

void PhoneDrops::start(channels::BinaryMessenger *messenger)
{
    if (_startedOnce) return;
    _startedOnce = true;
    _messenger = messenger;
    if (!messenger) return;
    const channels::MethodChannel channel(messenger, QString::fromLatin1(kChannel));
    QPointer<PhoneDrops> self(this);
    channel.setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
        if (self) self->answer(call, result);
        else result.success();
    });
    [](channels::MethodChannel channel, QPointer<PhoneDrops> self) -> QCoro::Task<void> {
        try {
            const auto method = QStringLiteral("takeIncoming");
            const QVariant answer = co_await channel.invokeMethod(method);
            if (self) self->receive(pathsOf(answer));
        } catch (const std::exception &) { }
    }(channel, self);
}

void PhoneDrops::answer(const channels::MethodCall &call, const channels::MethodResult &result)
{
    const QVariantMap map = call.arguments.toMap();
    if (call.method == QLatin1String("dragMoved")) {
        _hover = QPointF(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble());
        Q_EMIT changed();
    } else if (call.method == QLatin1String("dragExited")) {
        _hover.reset();
        Q_EMIT changed();
    } else if (call.method == QLatin1String("dropped")) {
        _hover.reset();
        if (map.contains(QStringLiteral("x")) && map.value(QStringLiteral("x")).isValid())
            _dropPoint = QPointF(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble());
        else _dropPoint.reset();
        Q_EMIT changed();
        const QStringList paths = pathsOf(map.value(QStringLiteral("paths")));
        const bool locked = _locked && _locked();
        if (!locked && _target && !paths.isEmpty()) _target->filesDropped(paths);
        else receive(paths);
    } else if (call.method == QLatin1String("incoming")) {
        receive(pathsOf(call.arguments));
    }
    result.success();
}

void PhoneDrops::receive(const QStringList &paths)
{
    if (paths.isEmpty()) return;
    _received << paths;
    Q_EMIT changed();
}

QStringList PhoneDrops::takeIncoming()
{
    QStringList out;
    out.swap(_received);
    return out;
}

void PhoneDrops::send(const QString &method, const QVariant &arguments)
{
    if (_messenger) callIgnoring(channels::MethodChannel(_messenger, QString::fromLatin1(kChannel)), method, arguments);
}

void PhoneDrops::claim(DropTarget *target)
{
    if (target == _target) return;
    _target = target;
    send(QStringLiteral("accept"), true);
}

void PhoneDrops::release(DropTarget *target)
{
    if (!target || target != _target) return;
    _target = nullptr;
    _hover.reset();
    send(QStringLiteral("accept"), false);
}

std::optional<QString> PhoneDrops::ownFolder(const QString &path)
{
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    const QStringList parts = trimmed.split(QLatin1Char('/'));
    if (parts.size() < 4) return std::nullopt;
    const QString &name = parts.at(parts.size() - 1);
    const QString &share = parts.at(parts.size() - 2);
    const QString &inbox = parts.at(parts.size() - 3);
    if (inbox != QLatin1String(kInboxName) || name.isEmpty() || name == QLatin1String(".") ||
        name == QLatin1String("..") || !isUuid(share))
        return std::nullopt;
    return parts.mid(0, parts.size() - 1).join(QLatin1Char('/'));
}

void PhoneDrops::forget(const QStringList &paths)
{
    QString temporary = temporaryFolder() ? temporaryFolder()() : QString();
    while (temporary.size() > 1 && temporary.endsWith(QLatin1Char('/'))) temporary.chop(1);
    for (const QString &path : paths) {
        if (const auto share = ownFolder(path)) {
            QDir(*share).removeRecursively();
            continue;
        }
        // A temporary copy alone: never a folder's contents, and nothing reached through "..".
        const QString clean = QDir::cleanPath(path);
        if (temporary.isEmpty() || !clean.startsWith(temporary + QLatin1Char('/'))) continue;
        const QFileInfo info(clean);
        if (info.isFile() || info.isSymLink()) QFile::remove(clean);
    }
}

ShareSheetsOnLock::ShareSheetsOnLock(app::AppLock *lock, channels::BinaryMessenger *messenger, Close close,
                                     QObject *parent)
    : QObject(parent), _lock(lock), _close(std::move(close))
{
    if (!_close) {
        QPointer<channels::BinaryMessenger> to(messenger);
        _close = [to] {
            if (to)
                callIgnoring(channels::MethodChannel(to, QString::fromLatin1(kChannel)),
                             QStringLiteral("closeShareSheets"), {});
        };
    }
}

void ShareSheetsOnLock::start()
{
    if (!_lock) return;
    _locked = _lock->locked();
    _listening = connect(_lock, &app::AppLock::changed, this, &ShareSheetsOnLock::lockChanged);
}

void ShareSheetsOnLock::dispose() { disconnect(_listening); }

void ShareSheetsOnLock::lockChanged()
{
    const bool locked = _lock && _lock->locked();
    if (locked && !_locked) {
        try {
            _close();
        } catch (const std::exception &) { }
    }
    _locked = locked;
}

} // namespace mobile::files
