#include "app/sending/SendArrivals.h"

#include "app/diagnostics/service/LocalNotify.h"
#include "data/sending/SendHelpers.h"
#include "data/sending/SendService.h"
#include "data/sending/SendTexts.h"

namespace sending {

namespace {

const QString kNoticePrefix = QStringLiteral("send:");

bool arrived(const wire::IncomingSendItem &item) { return item.status == "pending" && item.ready; }

} // namespace

QString SendArrivals::noticeId(const QString &sendId) { return kNoticePrefix + sendId; }

SendArrivals::SendArrivals(SendService &service, Hooks hooks, QObject *parent)
    : QObject(parent), _service(&service), _hooks(std::move(hooks))
{
    QPointer<SendArrivals> self(this);
    _token = diagnostics::LocalNotify::handleActions(kNoticePrefix, [self](const QString &id, const QString &) {
        if (self && self->_hooks.open) self->_hooks.open(id.mid(kNoticePrefix.size()));
    });
    connect(&service, &SendService::changed, this, &SendArrivals::follow);
    follow();
}

SendArrivals::~SendArrivals() { diagnostics::LocalNotify::stopHandling(_token); }

void SendArrivals::follow()
{
    if (!_service || !_service->loaded()) return;
    const auto &incoming = _service->incoming();
    if (!_seen) {
        _seen.emplace();
        for (const auto &item : incoming)
            if (arrived(item)) _seen->insert(QString::fromStdString(item.id));
        return;
    }
    QSet<QString> waiting;
    for (const auto &item : incoming) {
        const QString id = QString::fromStdString(item.id);
        if (!arrived(item)) continue;
        waiting.insert(id);
        if (_seen->contains(id)) continue;
        _seen->insert(id);
        if (_hooks.inFront && _hooks.inFront()) continue;
        const ST st = ST::forCode(_hooks.language ? _hooks.language() : QStringLiteral("en"));
        diagnostics::AppNotice notice;
        notice.id = noticeId(id);
        notice.title = st.t(QStringLiteral("inbox"));
        notice.body = st.t(QStringLiteral("banner"),
                           {{"name", senderName(item)}, {"what", st.data(int(item.serverCount))}});
        notice.thread = QStringLiteral("sends");
        diagnostics::LocalNotify::show(notice);
    }
    // A copy answered, withdrawn or gone takes its notification with it.
    std::vector<QString> done;
    for (const diagnostics::AppNotice &notice : diagnostics::LocalNotify::shown().value())
        if (notice.id.startsWith(kNoticePrefix) && !waiting.contains(notice.id.mid(kNoticePrefix.size())))
            done.push_back(notice.id);
    for (const QString &id : done) diagnostics::LocalNotify::clear(id);
}

} // namespace sending
