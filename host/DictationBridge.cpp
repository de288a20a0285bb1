#include "host/DictationBridge.h"

#include "app/channels/MethodChannel.h"
#include "host/HostTimers.h"

#include <QPointer>

namespace host {

namespace {
constexpr std::chrono::seconds kLimit{60};
constexpr std::chrono::seconds kFinalWait{2};
} // namespace

DictationBridge::DictationBridge(std::unique_ptr<SpeechEngine> engine, HostTimers &timers, QObject *parent)
    : QObject(parent), _engine(std::move(engine)), _timers(timers)
{ }

DictationBridge::~DictationBridge()
{
    if (_listening && _engine) _engine->cancel();
}

void DictationBridge::setUp(channels::BinaryMessenger *messenger)
{
    _channel.emplace(messenger, QStringLiteral("com.quorvane/dictation"));
    QPointer<DictationBridge> self(this);
    channels::MethodChannel(messenger, _channel->name())
        .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
            if (!self) return result.success();
            const QVariantMap map = HostChannel::mapOf(call.arguments);
            const QString locale = HostChannel::stringOr(map, QStringLiteral("locale"), QStringLiteral("en-US"));
            if (call.method == QLatin1String("available"))
                return result.success(self->_engine && self->_engine->available(locale));
            if (call.method == QLatin1String("start")) return result.success(self->start(locale));
            if (call.method == QLatin1String("stop")) {
                self->stop();
                return result.success();
            }
            // There is no settings page of a recognizer to open.
            if (call.method == QLatin1String("openSettings")) return result.success();
            result.notImplemented();
        });
}

bool DictationBridge::start(const QString &locale)
{
    if (!_engine || _listening) return false;
    const quint64 round = ++_round;
    QPointer<DictationBridge> self(this);
    _lastText.clear();
    _listening = true;
    _stopping = false;
    const bool began = _engine->begin(
        locale, [self, round](const std::optional<QString> &text, bool final, const QString &error) {
            if (self) self->results(round, text, final, error);
        });
    if (!began) {
        _listening = false;
        return false;
    }
    _timers.after(kLimit, this, [self, round] {
        if (self && self->_round == round) self->stop();
    });
    return true;
}

void DictationBridge::stop()
{
    if (!_listening || _stopping) return;
    _stopping = true;
    _engine->endAudio();
    const quint64 round = _round;
    QPointer<DictationBridge> self(this);
    _timers.after(kFinalWait, this, [self, round] {
        if (self && self->_round == round) self->finish({});
    });
}

void DictationBridge::results(quint64 round, const std::optional<QString> &text, bool final, const QString &error)
{
    if (round != _round || !_listening) return;
    // An error alone ends the session with the text recognised so far; it sends no partial text.
    if (!text) {
        if (!error.isEmpty()) finish(error);
        return;
    }
    _lastText = *text;
    if (final) return finish({});
    if (_channel)
        _channel->send(QStringLiteral("text"),
                       QVariantMap{{QStringLiteral("text"), _lastText}, {QStringLiteral("final"), false}});
    if (!error.isEmpty()) finish(error);
}

void DictationBridge::finish(const QString &error)
{
    if (!_listening) return;
    _listening = false;
    _stopping = false;
    ++_round; // callbacks and timers of this session are stale from here on
    _engine->cancel();
    if (!_channel) return;
    if (!error.isEmpty() && !(error == QLatin1String("noSpeech") && !_lastText.isEmpty()))
        _channel->send(QStringLiteral("error"), QVariantMap{{QStringLiteral("code"), error}});
    _channel->send(QStringLiteral("text"),
                   QVariantMap{{QStringLiteral("text"), _lastText}, {QStringLiteral("final"), true}});
}

} // namespace host
