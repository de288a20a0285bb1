#include "app/keys/service/DeviceKeys.h"

#include "app/channels/MethodChannel.h"

#include <QVariantMap>

namespace keys {

namespace {

const QString kChannel = QStringLiteral("quorvane/device_keys");

struct State {
    std::unique_ptr<DeviceKeysBackend> backend;
    std::optional<bool> available;
    // Replaced whole, never changed in place: a set read while drawing is never altered under it.
    std::shared_ptr<const QSet<QString>> here = std::make_shared<const QSet<QString>>();
};

State &state()
{
    static State s;
    return s;
}

} // namespace

QCoro::Task<bool> ChannelDeviceKeys::available()
{
    channels::MethodChannel channel(_messenger, kChannel);
    try {
        auto asked = channel.invokeMethod(QStringLiteral("available"));
        const QVariant answer = co_await std::move(asked);
        co_return answer.toBool();
    } catch (const channels::MissingPluginException &) {
        co_return false;
    }
}

QCoro::Task<QSet<QString>> ChannelDeviceKeys::tags()
{
    channels::MethodChannel channel(_messenger, kChannel);
    QSet<QString> out;
    try {
        auto asked = channel.invokeMethod(QStringLiteral("tags"));
        const QVariant answer = co_await std::move(asked);
        for (const QVariant &tag : answer.toList()) out.insert(tag.toString());
    } catch (const channels::MissingPluginException &) { }
    co_return out;
}

QCoro::Task<void> ChannelDeviceKeys::remove(QString tag)
{
    channels::MethodChannel channel(_messenger, kChannel);
    QVariantMap arguments;
    arguments[QStringLiteral("tag")] = tag;
    auto asked = channel.invokeMethod(QStringLiteral("delete"), arguments);
    co_await std::move(asked);
}

void DeviceKeys::setBackend(std::unique_ptr<DeviceKeysBackend> backend) { state().backend = std::move(backend); }

std::optional<bool> DeviceKeys::available() { return state().available; }

QCoro::Task<void> DeviceKeys::refresh()
{
    DeviceKeysBackend *backend = state().backend.get();
    if (!backend) {
        state().available = false;
        state().here = std::make_shared<const QSet<QString>>();
        co_return;
    }
    try {
        auto asking = backend->available();
        const bool available = co_await std::move(asking);
        state().available = available;
        QSet<QString> tags;
        if (available) {
            auto listing = backend->tags();
            tags = co_await std::move(listing);
        }
        state().here = std::make_shared<const QSet<QString>>(std::move(tags));
    } catch (const std::exception &) {
        state().here = std::make_shared<const QSet<QString>>();
    }
}

bool DeviceKeys::isHere(const std::optional<vault::DeviceKeyInfo> &info)
{
    return info && state().here->contains(info->tag);
}

QCoro::Task<void> DeviceKeys::forget(vault::DeviceKeyInfo info)
{
    if (!isHere(info) || !state().backend) co_return;
    auto removing = state().backend->remove(info.tag);
    co_await std::move(removing);
    auto next = std::make_shared<QSet<QString>>(*state().here);
    next->remove(info.tag);
    state().here = std::move(next);
}

} // namespace keys
