#pragma once

#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"
#include "terminal/session/ProgramStatus.h"
#include "terminal/session/SessionCore.h"
#include "terminal/session/SessionHooks.h"
#include "terminal/session/SessionState.h"
#include "terminal/session/TermProgress.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace terminal {

class HeldKeyRepeat;
class TermFrame;
class TerminalRenderer;

// One live terminal held against the core library. It opens a core session by protocol, handles
// the stream of terminal events (stages, frames, questions, the end), keeps what screens show of
// it (state, stage, error, title, banner, progress), applies screen frames to its renderer and
// carries every byte the app writes to the program. Tab bars, curtains and the terminal view
// listen to changed(); painters listen to framesChanged(), which ticks once per applied frame
// while changed() is held to one signal per 100 ms for frames.
//
// One pane owns one session; its creator fills settings() and hooks(), calls one open operation
// and calls dispose() when the pane goes. The session owns its TerminalRenderer.
class TerminalSession final : public QObject {
    Q_OBJECT

public:
    struct LogEntry {
        QDateTime at;
        QString text;
    };
    // What the last applied frame changed, for the view's repaint: everything, or these rows.
    struct Damage {
        bool full = true;
        std::vector<int> rows;
    };

    static constexpr int maxLogEntries = 200;
    static constexpr int notifyIntervalMs = 100;
    static constexpr int outputIntervalMs = 2000;
    static constexpr int progressExpiryMs = 15000;
    static constexpr int clipboardQuietMs = 30000;

    TerminalSession(QString name, TerminalFont font = {}, TerminalTheme theme = TerminalTheme::defaultTheme(),
                    std::shared_ptr<SessionCore> core = SessionCore::zelvik(), QObject *parent = nullptr);
    ~TerminalSession() override;
    TerminalSession(const TerminalSession &) = delete;
    TerminalSession &operator=(const TerminalSession &) = delete;

    // Identity.
    uint64_t id() const { return _id; }
    const QString &name() const { return _name; }
    // The name as screens show it: the local shell's name translated ("en", "es", "fr", "it").
    QString displayName(const QString &language) const;
    TerminalRenderer &renderer() const { return *_renderer; }
    SessionCore &core() const { return *_core; }

    // Connection state.
    SessionState state() const { return _state; }
    const QString &stage() const { return _stage; }
    void setStage(const QString &stage);
    bool awaitingConfirmation() const { return _awaitingConfirmation; }
    void setAwaitingConfirmation(bool waiting);
    const std::vector<LogEntry> &connectLog() const { return _connectLog; }
    const std::optional<QString> &error() const { return _error; }
    const QString &title() const { return _title; }
    const std::optional<QString> &banner() const { return _banner; }
    bool bannerClosed() const { return _bannerClosed; }
    const std::optional<TermProgress> &progress() const { return _progress; }
    const std::optional<ProgramStatus> &programStatus() const { return _programStatus; }
    int questions() const { return _questions; }
    bool newOutput() const { return _newOutput; }
    bool started() const { return _started; }
    bool disposed() const { return _disposed; }
    bool isMosh() const { return _isMosh; }
    std::optional<uint32_t> tmuxPane() const { return _tmuxPane; }

    // Held for session alerts, which alone read and write them.
    const QVariant &agentScreen() const { return _agentScreen; }
    void setAgentScreen(QVariant info) { _agentScreen = std::move(info); }
    const QVariant &agentState() const { return _agentState; }
    void setAgentState(QVariant state);
    std::optional<bool> reportedFocus() const { return _reportedFocus; }
    void setReportedFocus(std::optional<bool> focus) { _reportedFocus = focus; }

    // Settings and hooks that the creator fills.
    SessionSettings &settings() { return _settings; }
    const SessionSettings &settings() const { return _settings; }
    SessionHooks &hooks() { return _hooks; }
    const SessionHooks &hooks() const { return _hooks; }
    int cols() const { return _cols; }
    int rows() const { return _rows; }

    // Counters: applied frames and writes to the core.
    int frames() const { return _frames; }
    int inputs() const { return _inputs; }
    const Damage &lastDamage() const { return _damage; }
    // While `changed` tells only that frames arrived (at most every notifyIntervalMs): what they
    // changed on the screen was told by framesChanged already.
    bool tellsOfFramesOnly() const { return _tellingOfFrames; }

    // Open operations: each fills the grid size and the command-history flag into its call and
    // (re)starts the session on the stream it returns.
    void openLocal();
    void openSsh(wire::SshOpenOptions options);
    void openMosh(wire::MoshOpenOptions options);
    void openTelnet(wire::TelnetOpenOptions options);
    void openSerial(const std::function<wire::SerialOpenOptions(int cols, int rows, bool watchCommands)> &build);
    void openTmuxPane(uint64_t tmuxId, uint32_t pane);
    void openShared();
    void openRecording(const QString &recordingId);

    // Closes a session that cannot be opened, with the reason as its error.
    void endBeforeStart(const QString &text);
    void close();
    void dispose();
    // Sends the renderer theme's colours to the core.
    void pushTheme();

    // Writing (typed input goes through the Return hook and the typed-line tracking; silent
    // writes are the view's own reports).
    void write(const QByteArray &bytes);
    void writeText(const QString &text);
    void writeSilently(const QByteArray &bytes);
    void writeTextSilently(const QString &text);
    void writeSecret(const QString &secret);
    void releaseReturn();
    void paste(const QString &text);
    const QString &typedLine() const { return _typedLine; }
    // A held key's repeats, written from a thread of their own (HeldKeyRepeat): `first` at
    // firstDue, then `rest` a gap after each was due. Each is counted and told as typing on this
    // thread before any typing that follows it. False when the session takes no typing now.
    bool startRepeat(QByteArray first, QByteArray rest, std::chrono::steady_clock::time_point firstDue,
                     std::function<int(qint64 sinceFirstMs)> gapMs);
    void setRepeatBytes(QByteArray rest);
    // Ends the repeats; the number written.
    int stopRepeat();
    bool repeatingKey() const { return bool(_repeat); }

    // Held by screens that show nothing of the session for now (the phone overview, for tiles on
    // pages out of sight): while held, frames are neither decoded nor applied and the core only
    // notes output, which is told as frames are (changed, the output hook). When the last hold
    // goes, the screen is brought up to date at once. Holds are counted.
    void holdOffScreen();
    void releaseOffScreen();
    bool offScreen() const { return _offScreenHolds > 0; }

    // Size and scrolling.
    void resize(int cols, int rows, double cellWidth, double cellHeight);
    void scroll(int delta);
    void scrollNow(int delta);

    // Questions the core answers.
    bool asksSecret() const;
    std::optional<QString> typedCommand() const;
    std::optional<QString> reportedFolder() const;
    std::optional<QString> selectedText() const;
    std::optional<wire::ShellCommand> lastCommand() const;
    bool hasShellIntegration() const;
    bool jumpToPrompt(bool forward);
    std::optional<wire::ShellCommand> commandAt(int row) const;
    std::optional<QString> commandOutputAt(int row) const;
    bool selectCommandOutput(int row);

    // Derived status.
    bool lost() const;
    SessionAttention attention() const;
    std::optional<int> moshSilentSeconds() const;
    QStringList screenRows();

    // Small setters; each notifies only on a change.
    bool hideSensitive() const { return _hideSensitive; }
    void setHideSensitive(bool hide);
    bool recording() const { return _recording; }
    bool recordingFailed() const { return _recordingFailed; }
    bool recordingFull() const { return _recordingFull; }
    bool recordingIdle() const { return _recordingIdle; }
    void setRecording(bool recording, bool failed = false, bool full = false, bool idle = false);
    void markSeen();
    void closeBanner();
    // A banner that reached the app another way (a kept session's control connection).
    void showBanner(const QString &text);

    // Stale-frame test by 32-bit serial arithmetic (RFC 1982): the renderer's number is newer.
    static bool isNewer(uint32_t a, uint32_t b);

Q_SIGNALS:
    void changed();
    void framesChanged(int frames);
    void inputsChanged(int inputs);
    void agentStateChanged();
    // The core refused bytes written to the session (the server stopped reading, or a paste was
    // too large to wait at once); `text` says what was not sent. Not a program's notice.
    void inputRefused(const QString &text);

private:
    using Opener = std::function<SessionCore::Events()>;

    void start(const Opener &opener);
    void onEvent(const wire::TerminalEvent &event);
    void onStreamError(std::exception_ptr error);
    void onStreamEnd();
    void log(const QString &text);
    void notify();
    void notifyOfFrames();

    // Away or held off screen: no frames wanted.
    bool frameless() const;
    void applyFrame(const QByteArray &bytes);
    void applyDecoded(const TermFrame &frame);
    // Applies a complete frame read from the core now.
    void redrawFromCore();
    void awayChanged(bool away);
    void frameArrived();
    void outputAway();
    void setProgress(std::optional<TermProgress> progress);
    void type(const QByteArray &bytes);
    void countInput();
    void tellRepeats();

    QCoro::Task<void> askHostKey(uint64_t requestId, HostKeyQuestion question);
    QCoro::Task<void> askPrompts(uint64_t requestId, PromptQuestion question);
    QCoro::Task<void> askClipboard(QString text);
    void answerDeviceSign(const wire::TerminalEventDeviceSignRequest &request);

    std::shared_ptr<SessionCore> _core;
    std::unique_ptr<HeldKeyRepeat> _repeat;
    uint64_t _id = 0;
    QString _name;
    TerminalRenderer *_renderer = nullptr;

    SessionState _state = SessionState::connecting;
    QString _stage;
    bool _awaitingConfirmation = false;
    std::vector<LogEntry> _connectLog;
    std::optional<QString> _error;
    QString _title;
    std::optional<QString> _banner;
    bool _bannerClosed = false;
    std::optional<TermProgress> _progress;
    std::optional<ProgramStatus> _programStatus;
    QVariant _agentScreen;
    QVariant _agentState;
    std::optional<bool> _reportedFocus;
    int _questions = 0;
    bool _newOutput = false;
    bool _started = false;
    bool _disposed = false;
    bool _isMosh = false;
    std::optional<uint32_t> _tmuxPane;

    SessionSettings _settings;
    SessionHooks _hooks;
    int _cols = 80;
    int _rows = 24;
    bool _hideSensitive = false;
    bool _recording = false;
    bool _recordingFailed = false;
    bool _recordingFull = false;
    bool _recordingIdle = false;
    int _offScreenHolds = 0;

    int _frames = 0;
    int _inputs = 0;
    Damage _damage;
    QString _typedLine;

    std::optional<SessionCore::Events> _events;
    bool _clipboardAsking = false;
    std::optional<qint64> _clipboardRefusedAt;
    QTimer _progressTimer;
    QTimer _notifyTimer;
    qint64 _lastNotify;
    bool _tellingOfFrames = false;
    QTimer _outputTimer;
    bool _outputPending = false;
};

// An error that needs the user (wrong password, refused identity, a key that is not valid):
// reconnecting would only fail again.
bool errorNeedsPerson(const QString &text);

// Pastes a snippet without its trailing line ends, so that it is not run; nothing when nothing
// else is left.
void pasteSnippet(TerminalSession &session, const QString &text);

} // namespace terminal
