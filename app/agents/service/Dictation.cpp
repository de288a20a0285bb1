#include "app/agents/service/Dictation.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/lock/service/AppLock.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <memory>

namespace agents {

namespace {

// Completes the stops waiting for the final text.
class StopDone final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

struct State {
    Dictation::OnText onText;
    bool listening = false;
    QString last;
    // The messenger whose calls from the host are handled: set once for the app's one messenger.
    QPointer<channels::BinaryMessenger> handlerOn;
    std::optional<QString> denied;
    std::shared_ptr<StopDone> stopped;
};

State &state()
{
    static State s;
    return s;
}

const QString &channelName()
{
    static const QString name = QStringLiteral("com.quorvane/dictation");
    return name;
}

constexpr std::chrono::milliseconds stopWait{2500};

// Hands a text on to the listener; a final text ends the recognition (the listener still gets it).
void finish(QString text, bool final)
{
    State &s = state();
    s.last = final ? QString() : text;
    const Dictation::OnText listener = s.onText;
    if (final) {
        s.listening = false;
        s.onText = nullptr;
    }
    if (listener) listener(text, final);
    if (final && s.stopped) {
        const std::shared_ptr<StopDone> stopped = std::move(s.stopped);
        s.stopped.reset();
        Q_EMIT stopped->done();
    }
}

} // namespace

channels::BinaryMessenger *&Dictation::messenger()
{
    static channels::BinaryMessenger *messenger = nullptr;
    return messenger;
}

QString Dictation::localeFor(const QString &language)
{
    if (language == QLatin1String("it")) return QStringLiteral("it-IT");
    if (language == QLatin1String("fr")) return QStringLiteral("fr-FR");
    if (language == QLatin1String("es")) return QStringLiteral("es-ES");
    return QStringLiteral("en-US");
}

const std::optional<QString> &Dictation::denied() { return state().denied; }

bool Dictation::listening() { return state().listening; }

void Dictation::fromHost(const QString &method, const QVariant &arguments)
{
    if (method != QLatin1String("text")) return; // "error" and the rest change nothing
    const QVariantMap map = arguments.toMap();
    const QVariant final = map.value(QStringLiteral("final"));
    finish(map.value(QStringLiteral("text")).toString(), final.typeId() == QMetaType::Bool && final.toBool());
}

QCoro::Task<bool> Dictation::available(QString locale)
{
    if (!messenger()) co_return false;
    try {
        const channels::MethodChannel channel(messenger(), channelName());
        const QString method = QStringLiteral("available");
        const QVariantMap arguments{{QStringLiteral("locale"), locale}};
        const QVariant answer = co_await channel.invokeMethod(method, arguments);
        co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
    } catch (const channels::MissingPluginException &) {
        co_return false;
    } catch (const channels::PlatformException &) {
        co_return false;
    }
}

QCoro::Task<bool> Dictation::start(QString locale, OnText onText)
{
    if (state().listening) co_await stop();
    State &s = state();
    if (messenger() && s.handlerOn != messenger()) {
        channels::MethodChannel(messenger(), channelName())
            .setMethodCallHandler([](const channels::MethodCall &call, channels::MethodResult result) {
                result.success();
                fromHost(call.method, call.arguments);
            });
        s.handlerOn = messenger();
    }
    s.onText = std::move(onText);
    s.last.clear();
    s.denied.reset();
    bool started = false;
    if (messenger()) {
        try {
            channels::BinaryMessenger *to = messenger();
            // The host asks for the microphone and speech permissions here: the app lock is
            // told that a question of the system may be open.
            std::function<QCoro::Task<QVariant>()> ask = [to, locale]() -> QCoro::Task<QVariant> {
                const channels::MethodChannel channel(to, channelName());
                const QString method = QStringLiteral("start");
                const QVariantMap arguments{{QStringLiteral("locale"), locale}};
                QVariant reply = co_await channel.invokeMethod(method, arguments);
                co_return reply;
            };
            auto asking = app::AppLock::whileSystemAsks(std::move(ask));
            const QVariant answer = co_await asking;
            started = answer.typeId() == QMetaType::Bool && answer.toBool();
        } catch (const channels::MissingPluginException &) {
            started = false;
        } catch (const channels::PlatformException &error) {
            if (error.code() == QLatin1String("denied"))
                state().denied = error.message().isEmpty() ? QStringLiteral("microphone") : error.message();
            started = false;
        }
    }
    if (!started) state().onText = nullptr;
    state().listening = started;
    co_return started;
}

QCoro::Task<void> Dictation::stop()
{
    if (!state().listening) co_return;
    if (!state().stopped) state().stopped = std::make_shared<StopDone>();
    const std::shared_ptr<StopDone> stopped = state().stopped;
    bool failed = !messenger();
    if (!failed) {
        try {
            const channels::MethodChannel channel(messenger(), channelName());
            const QString method = QStringLiteral("stop");
            co_await channel.invokeMethod(method);
        } catch (const channels::MissingPluginException &) {
            failed = true;
        } catch (const channels::PlatformException &) {
            failed = true;
        }
    }
    // Without an answer from the host the last partial text stands for the final one.
    if (failed && state().stopped == stopped) finish(state().last, true);
    if (state().stopped != stopped) co_return; // already ended
    co_await qCoro(stopped.get(), &StopDone::done, stopWait);
    if (state().stopped == stopped) finish(state().last, true);
}

QCoro::Task<void> Dictation::openSettings()
{
    if (!messenger()) co_return;
    try {
        const channels::MethodChannel channel(messenger(), channelName());
        const QString method = QStringLiteral("openSettings");
        const QVariantMap arguments{{QStringLiteral("what"), state().denied.value_or(QStringLiteral("microphone"))}};
        co_await channel.invokeMethod(method, arguments);
    } catch (const channels::MissingPluginException &) {
    } catch (const channels::PlatformException &error) {
        qDebug().noquote() << "Settings not opened: " + error.code() + QStringLiteral(" ") + error.message();
    }
}

} // namespace agents

#include "Dictation.moc"
