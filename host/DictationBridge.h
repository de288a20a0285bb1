#pragma once

#include "host/HostChannel.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace host {

class HostTimers;

// A speech recognizer fed from the microphone. None exists on this platform; the bridge
// keeps the session rules so that one can be plugged in.
class SpeechEngine {
public:
    // Results: the text so far (none when the recognizer reports only an error), whether it is
    // final, and an error code ("noSpeech", "permission", "unavailable", "cancelled",
    // "recognizer") or empty.
    using Results = std::function<void(const std::optional<QString> &text, bool final, const QString &error)>;
    virtual ~SpeechEngine() = default;
    virtual bool available(const QString &locale) = 0;
    virtual bool begin(const QString &locale, Results results) = 0;
    virtual void endAudio() = 0;
    virtual void cancel() = 0;
};

// Serves "com.quorvane/dictation". Without a recognizer "available" and "start" answer false.
// One session at a time: a "start" while one is listening or stopping is refused, so two
// sessions never share the microphone; "stop" ends the audio and the final text follows
// within two seconds; a session ends by itself after sixty.
class DictationBridge final : public QObject {
    Q_OBJECT
public:
    DictationBridge(std::unique_ptr<SpeechEngine> engine, HostTimers &timers, QObject *parent = nullptr);
    ~DictationBridge() override;

    void setUp(channels::BinaryMessenger *messenger);

private:
    bool start(const QString &locale);
    void stop();
    void finish(const QString &error);
    void results(quint64 round, const std::optional<QString> &text, bool final, const QString &error);

    std::unique_ptr<SpeechEngine> _engine;
    HostTimers &_timers;
    std::optional<HostChannel> _channel;
    bool _listening = false;
    bool _stopping = false;
    quint64 _round = 0;
    QString _lastText;
};

} // namespace host
