#include "app/diagnostics/service/LocalNotify.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/lock/service/AppLock.h"
#include "data/DevicePrefs.h"
#include "data/LanguageSettings.h"
#include "l10n/KeptTexts.h"
#include "l10n/Language.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace diagnostics {

namespace {

const QString kChannel = QStringLiteral("com.quorvane/notify");
const QString kShow = QStringLiteral("show");
const QString kClear = QStringLiteral("clear");
const QString kNotShown = QStringLiteral("Notification not shown: ");
const QString kSilent;

struct State {
    QPointer<channels::BinaryMessenger> messenger;
    QSet<QString> detailed;
    bool handlerInstalled = false;
    // What an earlier run left detailed, read at the first change: kept in the device choices
    // until covered or cleared, so that showing something first does not forget them.
    std::optional<QHash<QString, QString>> leftovers;
    struct Handler {
        int token;
        QString prefix;
        std::function<void(const QString &, const QString &)> handle;
    };
    std::vector<Handler> handlers;
    int lastToken = 0;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

bool LocalNotify::locked()
{
    const app::AppLock *lock = app::AppLock::current();
    return lock && lock->locked();
}

void LocalNotify::setMessenger(channels::BinaryMessenger *messenger)
{
    state().messenger = messenger;
    state().handlerInstalled = false;
}

ShownNotices &LocalNotify::shown()
{
    static ShownNotices list;
    return list;
}

bool LocalNotify::detailed(const QString &id) { return state().detailed.contains(id); }

QString LocalNotify::hiddenText()
{
    const std::optional<QString> &chosen = l10n::LanguageSettings::instance().code();
    const QString language = chosen ? *chosen : l10n::resolveLanguage(QLocale::system().uiLanguages());
    return appdata::KeptTexts(language).t(QStringLiteral("noticeLocked"));
}

AppNotice LocalNotify::covered(const AppNotice &notice)
{
    return {notice.id,      QStringLiteral("Quorvane"), hiddenText(), notice.thread,
            notice.session, QStringLiteral("plain")};
}

QHash<QString, QString> LocalNotify::detailedMap()
{
    QHash<QString, QString> map;
    for (const AppNotice &notice : shown().value())
        if (state().detailed.contains(notice.id)) map.insert(notice.id, notice.thread);
    return map;
}

void LocalNotify::remember()
{
    appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    State &s = state();
    if (!s.leftovers) {
        s.leftovers = prefs.shownNotices;
        for (const AppNotice &n : shown().value()) s.leftovers->remove(n.id);
    }
    QHash<QString, QString> map = detailedMap();
    for (auto it = s.leftovers->cbegin(); it != s.leftovers->cend(); ++it)
        if (!map.contains(it.key())) map.insert(it.key(), it.value());
    if (prefs.shownNotices == map) return;
    prefs.change([&map](appdata::DevicePrefs &p) { p.shownNotices = map; });
}

int LocalNotify::handleActions(QString prefix, std::function<void(const QString &, const QString &)> handler)
{
    State &s = state();
    s.handlers.push_back({++s.lastToken, std::move(prefix), std::move(handler)});
    return s.lastToken;
}

void LocalNotify::stopHandling(int token)
{
    auto &handlers = state().handlers;
    handlers.erase(
        std::remove_if(handlers.begin(), handlers.end(), [token](const State::Handler &h) { return h.token == token; }),
        handlers.end());
}

void LocalNotify::installHandler()
{
    State &s = state();
    if (s.handlerInstalled || !s.messenger) return;
    s.handlerInstalled = true;
    channels::MethodChannel(s.messenger, kChannel)
        .setMethodCallHandler([](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method == QLatin1String("action")) {
                const QVariantMap map = call.arguments.toMap();
                const QVariant action = map.value(QStringLiteral("action"));
                const QString id = map.value(QStringLiteral("id")).toString();
                const QString name = action.isValid() ? action.toString() : QStringLiteral("open");
                const auto &handlers = state().handlers;
                // The latest handler of a prefix answers: a shell made again replaces the one before.
                const auto own = std::find_if(handlers.rbegin(), handlers.rend(),
                                              [&id](const State::Handler &h) { return id.startsWith(h.prefix); });
                if (own != handlers.rend()) {
                    // Copied: the handler may stop its own handling.
                    const auto handle = own->handle;
                    handle(id, name);
                }
            }
            result.success();
        });
}

QCoro::Task<void> LocalNotify::send(QString method, QVariantMap arguments, QString failure)
{
    if (!state().messenger) co_return;
    installHandler();
    const channels::MethodChannel channel(state().messenger, kChannel);
    try {
        co_await channel.invokeMethod(method, arguments);
    } catch (const channels::MissingPluginException &) {
        // A host without notifications: nothing to show, nothing to report.
    } catch (const channels::PlatformException &e) {
        if (e.code() == QLatin1String(channels::kChannelClosed)) throw;
        if (!failure.isEmpty()) qDebug().noquote() << failure + e.message();
    }
}

namespace {

QVariantMap showArguments(const AppNotice &notice, const QString &hidden, bool replace)
{
    QVariantMap map{{QStringLiteral("id"), notice.id},
                    {QStringLiteral("title"), notice.title},
                    {QStringLiteral("body"), notice.body},
                    {QStringLiteral("hidden"), hidden},
                    {QStringLiteral("category"), notice.category},
                    {QStringLiteral("thread"), notice.thread}};
    if (replace) map.insert(QStringLiteral("replace"), true);
    return map;
}

} // namespace

QCoro::Task<void> LocalNotify::show(AppNotice notice, bool replace)
{
    State &s = state();
    if (locked()) {
        notice = covered(notice);
        s.detailed.remove(notice.id);
    } else {
        s.detailed.insert(notice.id);
    }
    std::vector<AppNotice> list;
    for (const AppNotice &n : shown().value())
        if (n.id != notice.id) list.push_back(n);
    list.push_back(notice);
    std::vector<QString> dropped;
    if (list.size() > size_t(kMaxShown)) {
        const auto excess = std::ptrdiff_t(list.size()) - kMaxShown;
        for (auto it = list.begin(); it != list.begin() + excess; ++it) {
            s.detailed.remove(it->id);
            dropped.push_back(it->id);
        }
        list.erase(list.begin(), list.begin() + excess);
    }
    shown().set(std::move(list));
    remember();
    // The dropped ones go without waiting for the host.
    for (const QString &id : dropped) {
        QVariantMap arguments{{QStringLiteral("id"), id}};
        send(kClear, std::move(arguments), kSilent);
    }
    QVariantMap arguments = showArguments(notice, hiddenText(), replace);
    co_await send(kShow, std::move(arguments), kNotShown);
}

QCoro::Task<void> LocalNotify::clear(QString id)
{
    std::vector<AppNotice> list;
    for (const AppNotice &n : shown().value())
        if (n.id != id) list.push_back(n);
    if (list.size() != shown().value().size()) shown().set(std::move(list));
    state().detailed.remove(id);
    remember();
    QVariantMap arguments{{QStringLiteral("id"), id}};
    co_await send(kClear, std::move(arguments), kSilent);
}

QCoro::Task<void> LocalNotify::clearAll()
{
    QStringList ids;
    for (const AppNotice &n : shown().value()) ids.push_back(n.id);
    QStringList saved = appdata::DevicePrefs::shared().shownNotices.keys();
    std::sort(saved.begin(), saved.end());
    for (const QString &id : saved)
        if (!ids.contains(id)) ids.push_back(id);
    if (!shown().value().empty()) shown().set({});
    state().detailed.clear();
    state().leftovers.emplace();
    remember();
    for (const QString &id : ids) {
        QVariantMap arguments{{QStringLiteral("id"), id}};
        co_await send(kClear, std::move(arguments), kSilent);
    }
}

QCoro::Task<void> LocalNotify::ask(QString yes, QString no)
{
    installHandler();
    const QString method = QStringLiteral("ask");
    const QString failure = QStringLiteral("Notifications not asked: ");
    QVariantMap arguments{
        {QStringLiteral("yes"), yes}, {QStringLiteral("no"), no}, {QStringLiteral("hidden"), hiddenText()}};
    co_await send(method, std::move(arguments), failure);
}

QCoro::Task<void> LocalNotify::coverShown()
{
    if (!locked()) co_return;
    const std::vector<AppNotice> copy = shown().value();
    for (const AppNotice &notice : copy)
        if (state().detailed.contains(notice.id)) co_await show(notice, true);
    co_await coverSaved();
}

QCoro::Task<void> LocalNotify::coverSaved()
{
    QHash<QString, QString> left = appdata::DevicePrefs::shared().shownNotices;
    for (const AppNotice &n : shown().value()) left.remove(n.id);
    if (left.isEmpty()) co_return;
    const QHash<QString, QString> own = detailedMap();
    state().leftovers.emplace();
    appdata::DevicePrefs::shared().change([&own](appdata::DevicePrefs &p) { p.shownNotices = own; });
    QStringList ids = left.keys();
    std::sort(ids.begin(), ids.end());
    for (const QString &id : ids) {
        const AppNotice notice = covered({id, {}, {}, left.value(id), {}, QStringLiteral("plain")});
        QVariantMap arguments = showArguments(notice, hiddenText(), true);
        co_await send(kShow, std::move(arguments), kNotShown);
    }
}

void LocalNotify::reset()
{
    state().detailed.clear();
    state().handlerInstalled = false;
    state().leftovers.reset();
    shown().set({});
    state().handlers.clear();
}

} // namespace diagnostics
