#include "app/shell/WindowManagerChannel.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"

#include <QVariantMap>

#include <cmath>
#include <stdexcept>

namespace shell {

namespace {

const QString channelName = QStringLiteral("quorvane/window");

std::optional<double> numberIn(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        if (std::isfinite(value.toDouble())) return value.toDouble();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QVariantMap handleArgument(int64_t handle) { return {{QStringLiteral("handle"), qint64(handle)}}; }

} // namespace

QCoro::Task<QVariant> WindowManagerChannel::call(QString method, QVariant arguments) const
{
    if (!_messenger) co_return QVariant();
    channels::MethodChannel channel(_messenger, channelName);
    co_return co_await channel.invokeMethod(method, arguments);
}

std::optional<ChannelFrame> WindowManagerChannel::frameFromAnswer(const QVariant &answer)
{
    if (answer.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = answer.toMap();
    return ChannelFrame{numberIn(map, "x"), numberIn(map, "y"), numberIn(map, "w"), numberIn(map, "h")};
}

std::optional<vault::SavedFrame> WindowManagerChannel::savedFrame(const ChannelFrame &frame)
{
    if (!frame.x || !frame.y || !frame.w || !frame.h) return std::nullopt;
    vault::SavedFrame saved;
    saved.x = *frame.x;
    saved.y = *frame.y;
    saved.w = *frame.w;
    saved.h = *frame.h;
    return saved;
}

QCoro::Task<std::vector<ScreenInfo>> WindowManagerChannel::screens() const
{
    const auto method = QStringLiteral("screens");
    const QVariant none;
    const QVariant answer = co_await call(method, none);
    std::vector<ScreenInfo> screens;
    if (answer.isNull()) co_return screens;
    if (answer.typeId() != QMetaType::QVariantList) throw std::runtime_error("the screens are not a list");
    for (const QVariant &entry : answer.toList()) {
        const QVariantMap map = entry.toMap();
        const auto x = numberIn(map, "x"), y = numberIn(map, "y"), w = numberIn(map, "w"), h = numberIn(map, "h");
        if (!x || !y || !w || !h) throw std::runtime_error("a screen's frame is not made of numbers");
        const QVariant name = map.value(QStringLiteral("name"));
        screens.push_back({name.typeId() == QMetaType::QString ? name.toString() : QString(), *x, *y, *w, *h});
    }
    co_return screens;
}

QCoro::Task<std::optional<ChannelFrame>> WindowManagerChannel::frameOf(int64_t handle) const
{
    const auto method = QStringLiteral("frame");
    const QVariantMap arguments = handleArgument(handle);
    co_return frameFromAnswer(co_await call(method, arguments));
}

QCoro::Task<std::optional<ChannelFrame>> WindowManagerChannel::contentFrameOf(int64_t handle) const
{
    const auto method = QStringLiteral("contentFrame");
    const QVariantMap arguments = handleArgument(handle);
    co_return frameFromAnswer(co_await call(method, arguments));
}

QCoro::Task<void> WindowManagerChannel::setFrame(int64_t handle, vault::SavedFrame frame) const
{
    QVariantMap arguments = handleArgument(handle);
    arguments.insert(QStringLiteral("x"), frame.x);
    arguments.insert(QStringLiteral("y"), frame.y);
    arguments.insert(QStringLiteral("w"), frame.w);
    arguments.insert(QStringLiteral("h"), frame.h);
    const auto method = QStringLiteral("setFrame");
    co_await call(method, arguments);
}

QCoro::Task<void> WindowManagerChannel::polish(int64_t handle) const
{
    const auto method = QStringLiteral("polish");
    const QVariantMap arguments = handleArgument(handle);
    co_await call(method, arguments);
}

QCoro::Task<void> WindowManagerChannel::front() const
{
    const auto method = QStringLiteral("front");
    const QVariant none;
    co_await call(method, none);
}

QCoro::Task<void> WindowManagerChannel::close() const
{
    const auto method = QStringLiteral("close");
    const QVariant none;
    co_await call(method, none);
}

QCoro::Task<void> WindowManagerChannel::startDrag(std::optional<int64_t> handle) const
{
    try {
        const auto method = QStringLiteral("startDrag");
        const QVariant arguments = handle ? QVariant(handleArgument(*handle)) : QVariant();
        co_await call(method, arguments);
    } catch (const std::exception &) {
        // The window stays where it is.
    }
}

QCoro::Task<void> WindowManagerChannel::zoom(std::optional<int64_t> handle) const
{
    try {
        const auto method = QStringLiteral("zoom");
        const QVariant arguments = handle ? QVariant(handleArgument(*handle)) : QVariant();
        co_await call(method, arguments);
    } catch (const std::exception &) {
        // The window keeps its size.
    }
}

} // namespace shell
