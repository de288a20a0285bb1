#include "app/files/page/FilesChannel.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/files/page/LocalFiles.h"
#include "app/files/page/RemoteDrag.h"
#include "app/files/page/SftpPage.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/ToolConnections.h"

#include <algorithm>
#include <vector>

namespace files {

namespace {

const QString kChannel = QStringLiteral("quorvane/files");

std::vector<FilesChannel *> &liveChannels()
{
    static std::vector<FilesChannel *> channels;
    return channels;
}

QCoro::Task<void> tellAcceptDrops(channels::MethodChannel channel, bool accept)
{
    try {
        const auto method = QStringLiteral("acceptDrops");
        co_await channel.invokeMethod(method, accept);
    } catch (const std::exception &) {
        // A host without drops still browses.
    }
}

} // namespace

QCoro::Task<QVariant> answerFilesCall(DropServices services, QPointer<SftpPage> page, channels::MethodCall call)
{
    const QString &method = call.method;
    const app::ToolConnections &tools = services.get<app::ToolConnections>();
    if (tools.appLock() && tools.appLock()->locked()) {
        if (page) page->clearDesktopDrag();
        if (auto *drops = terminalDrops().get()) drops->clearHover();
        co_return method == QLatin1String("writePromise") ? QVariant(false) : QVariant();
    }
    if (method == QLatin1String("writePromise")) co_return QVariant(co_await DragOut::instance().keep(call.arguments));
    const int active = services.get<app::SessionTabs>().active();
    if (active >= 0) {
        if (auto *drops = terminalDrops().get()) co_await drops->fromFinder(services, call);
        else co_await RemoteDropZones::instance().route(call);
        co_return QVariant();
    }
    if (auto *drops = terminalDrops().get(); method == QLatin1String("dragExited") && drops) drops->clearHover();
    if (active != app::pageFiles) {
        if (page) page->clearDesktopDrag();
        co_return QVariant();
    }
    // The page in front is built by now; a call that comes before it is has nothing to land on.
    if (page) co_await page->desktopDrag(std::move(call));
    co_return QVariant();
}

FilesChannel::FilesChannel(DropServices services, channels::BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), _services(services), _messenger(messenger)
{
    liveChannels().push_back(this);
    removeOldEditCopies();
    if (!_messenger) return;
    DragOut::instance().setMessenger(_messenger);
    const channels::MethodChannel channel(_messenger, kChannel);
    QPointer<FilesChannel> self(this);
    channel.setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
        if (!self) return result.success();
        [](QPointer<FilesChannel> self, channels::MethodCall call, channels::MethodResult result) -> QCoro::Task<void> {
            QVariant answer;
            try {
                if (self) answer = co_await self->handleCall(call);
            } catch (const std::exception &) {
                answer = call.method == QLatin1String("writePromise") ? QVariant(false) : QVariant();
            }
            result.success(answer);
        }(self, call, std::move(result));
    });
    tellAcceptDrops(channel, true);
}

FilesChannel::~FilesChannel()
{
    auto &live = liveChannels();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (!_messenger) return;
    const channels::MethodChannel channel(_messenger, kChannel);
    channel.setMethodCallHandler(nullptr);
    tellAcceptDrops(channel, false);
}

FilesChannel *FilesChannel::of(const app::ToolConnections &connections)
{
    for (FilesChannel *channel : liveChannels())
        if (&channel->_services.get<app::ToolConnections>() == &connections) return channel;
    return nullptr;
}

void FilesChannel::setPage(SftpPage *page) { _page = page; }

QCoro::Task<QVariant> FilesChannel::handleCall(channels::MethodCall call)
{
    return answerFilesCall(_services, _page, std::move(call));
}

SftpPage *FilesChannel::page() const { return _page; }

} // namespace files
