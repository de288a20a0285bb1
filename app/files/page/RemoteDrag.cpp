#include "app/files/page/RemoteDrag.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"

#include <QFileInfo>

#include <algorithm>

namespace files {

namespace {

const QString kDragChannel = QStringLiteral("quorvane/files");

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant &value)
{
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
}

kit::ExtensionPoint<TerminalDrops> terminalDropsPoint("files::terminalDrops");

} // namespace

kit::ExtensionPoint<TerminalDrops> &terminalDrops() { return terminalDropsPoint; }

RemoteDropZones &RemoteDropZones::instance()
{
    static RemoteDropZones zones;
    return zones;
}

void RemoteDropZones::add(RemoteDropZone *zone)
{
    if (zone && std::find(_zones.begin(), _zones.end(), zone) == _zones.end()) _zones.push_back(zone);
}

void RemoteDropZones::remove(RemoteDropZone *zone)
{
    _zones.erase(std::remove(_zones.begin(), _zones.end(), zone), _zones.end());
    if (_hover == zone) _hover = nullptr;
}

RemoteDropZone *RemoteDropZones::at(QPointF point) const
{
    for (auto it = _zones.rbegin(); it != _zones.rend(); ++it)
        if ((*it)->hits(point)) return *it;
    return nullptr;
}

std::optional<QPointF> RemoteDropZones::pointOf(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = arguments.toMap();
    if (!map.contains(QStringLiteral("x"))) return std::nullopt;
    const QVariant x = map.value(QStringLiteral("x"));
    const QVariant y = map.value(QStringLiteral("y"));
    if (!isNumber(x) || !isNumber(y)) return std::nullopt;
    return QPointF(x.toDouble(), y.toDouble());
}

void RemoteDropZones::hover(RemoteDropZone *zone, std::optional<QPointF> point)
{
    RemoteDropZone *before = _hover;
    _hover = zone;
    if (before && before != zone) before->dragOver(std::nullopt);
    if (zone) zone->dragOver(point);
}

QCoro::Task<bool> RemoteDropZones::route(channels::MethodCall call)
{
    const std::optional<QPointF> point = pointOf(call.arguments);
    RemoteDropZone *zone = point ? at(*point) : nullptr;
    if (call.method == QLatin1String("dragEntered") || call.method == QLatin1String("dragMoved")) {
        hover(zone, point);
        co_return zone != nullptr;
    }
    if (call.method == QLatin1String("dropped")) {
        hover(nullptr, std::nullopt);
        if (!zone || !point) co_return false;
        QStringList paths;
        for (const QVariant &path : call.arguments.toMap().value(QStringLiteral("paths")).toList())
            if (path.typeId() == QMetaType::QString) paths.append(path.toString());
        co_await zone->dropped(paths, *point);
        co_return true;
    }
    hover(nullptr, std::nullopt);
    co_return false;
}

DragOut &DragOut::instance()
{
    static DragOut dragOut;
    return dragOut;
}

void DragOut::setMessenger(channels::BinaryMessenger *messenger) { _messenger = messenger; }

qint64 DragOut::promise(PromiseKeeper keeper)
{
    const qint64 id = _next++;
    _keepers[id] = std::move(keeper);
    while (_keepers.size() > std::size_t(kMaxKeepers)) _keepers.erase(_keepers.begin());
    return id;
}

QCoro::Task<bool> DragOut::start(QList<bool> dirs, qint64 id, QStringList names)
{
    if (!_messenger) co_return false;
    QVariantList nameList;
    for (const QString &name : names) nameList.append(name);
    QVariantList dirList;
    for (bool dir : dirs) dirList.append(dir);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("id"), id);
    arguments.insert(QStringLiteral("names"), nameList);
    arguments.insert(QStringLiteral("dirs"), dirList);
    const channels::MethodChannel channel(_messenger, kDragChannel);
    try {
        const auto method = QStringLiteral("dragOut");
        const QVariant answer = co_await channel.invokeMethod(method, arguments);
        co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
    } catch (const channels::PlatformException &) {
        co_return false;
    } catch (const channels::MissingPluginException &) {
        co_return false;
    }
}

QCoro::Task<bool> DragOut::keep(QVariant arguments)
{
    const QVariantMap map = arguments.toMap();
    const QVariant id = map.value(QStringLiteral("id"));
    if (!isInteger(id)) co_return false;
    const auto found = _keepers.find(id.toLongLong());
    if (found == _keepers.end()) co_return false;
    const QString target = map.value(QStringLiteral("target")).toString();
    const QVariant index = map.value(QStringLiteral("index"));
    if (target.isEmpty() || !isInteger(index)) co_return false;
    const QVariant nameArgument = map.value(QStringLiteral("name"));
    const QString name = nameArgument.typeId() == QMetaType::QString
        ? nameArgument.toString()
        : target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    // A copy: the keeper may be pushed out of the registry while it writes.
    PromiseKeeper keeper = found->second;
    co_return co_await keeper(int(index.toLongLong()), target, name);
}

void DragOut::bringToFront()
{
    if (!_messenger) return;
    QPointer<channels::BinaryMessenger> messenger = _messenger;
    [](QPointer<channels::BinaryMessenger> messenger) -> QCoro::Task<void> {
        const channels::MethodChannel channel(messenger, kDragChannel);
        const QString method = QStringLiteral("front");
        try {
            co_await channel.invokeMethod(method);
        } catch (const std::exception &) {
            // A host without the handler leaves the window where it is.
        }
    }(messenger);
}

} // namespace files
