#pragma once

// Plays one recording back: it owns a terminal session that the core fills from the recording
// instead of from a server, drives the core's player (play, pause, seek, speed, skipping pauses),
// polls its state ten times a second while something moves and the app is on screen (a second of
// stillness stops the polling until the next control), and keeps what the player screen shows beside the terminal:
// the commands of the recording, whether it is intact, its notes and the hits of a search. Note
// saves run one after another, so that two quick ones are both kept. Whoever makes it disposes it.

#include "core_api/wire/records/RecordingRecords.h"
#include "data/enrolment/CodeWait.h"
#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace terminal {
class TerminalSession;
}

namespace recordings {

class RecordingService;

class RecordingPlayer final : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 100;
    static constexpr int kIdlePolls = 10;

    // The session plays in the given font and theme: the terminal look the app has when it opens.
    RecordingPlayer(wire::RecordingItem recording, terminal::TerminalFont font, RecordingService *service,
                    terminal::TerminalTheme theme, QObject *parent = nullptr);
    ~RecordingPlayer() override;

    const wire::RecordingItem &recording() const { return _recording; }
    RecordingService *service() const;
    terminal::TerminalSession &session() const { return *_session; }
    const terminal::TerminalTheme &theme() const { return _theme; }
    bool playing() const { return _playing; }
    double speed() const { return _speed; }
    bool skipPauses() const { return _skipPauses; }
    bool started() const { return _started; }
    int64_t positionMs() const { return _positionMs; }
    int64_t durationMs() const { return _durationMs; }
    int columns() const { return _columns; }
    int rows() const { return _rows; }
    const std::vector<wire::CommandRow> &commands() const { return _commands; }
    bool intact() const { return _intact; }
    const std::vector<wire::RecordingNoteItem> &notes() const { return _notes; }
    const std::optional<QString> &notesError() const { return _notesError; }
    const std::optional<std::vector<wire::SearchHit>> &hits() const { return _hits; }
    // Changes whenever the commands, notes, notes error or hits do, so that views need not compare them.
    uint64_t listsRevision() const { return _listsRevision; }
    // Wanted, whether or not it ticks while the app is hidden.
    bool polling() const { return _timer.running(); }

    void toggle();
    void seek(int64_t positionMs);
    void setSpeed(double speed);
    void setSkipPauses(bool skip);
    QCoro::Task<bool> addNote(QString text, std::optional<int64_t> atMs = std::nullopt);
    QCoro::Task<bool> editNote(wire::RecordingNoteItem note, QString text);
    QCoro::Task<bool> removeNote(wire::RecordingNoteItem note);
    QCoro::Task<void> search(QString text);
    void showHit(int64_t positionMs, const QString &text);
    void dispose();
    // One poll of the core's state; public for tests.
    void poll();

Q_SIGNALS:
    void changed();

private:
    void wake();
    QCoro::Task<void> loadOutline();
    QCoro::Task<void> loadNotes();
    // Waits for the saves before it, then hands the list to the core.
    QCoro::Task<bool> saveNotes(std::vector<wire::RecordingNoteItem> notes);
    // The list a new save starts from: the last one asked for, saved or not yet.
    std::vector<wire::RecordingNoteItem> latestNotes() const;

    wire::RecordingItem _recording;
    QPointer<RecordingService> _service;
    terminal::TerminalSession *_session;
    terminal::TerminalTheme _theme;
    enrolment::ForegroundTimer _timer;
    int _idlePolls = 0;
    bool _disposed = false;
    bool _playing = false;
    double _speed = 1.0;
    bool _skipPauses = true;
    bool _started = false;
    int64_t _positionMs = 0;
    int _columns = 80;
    int _rows = 24;
    bool _flag = false;
    std::vector<wire::CommandRow> _commands;
    uint64_t _listsRevision = 0;
    bool _intact = true;
    int64_t _durationMs;
    std::vector<wire::RecordingNoteItem> _notes;
    std::optional<std::vector<wire::RecordingNoteItem>> _pendingNotes;
    int _savesRunning = 0;
    std::optional<QString> _notesError;
    std::optional<std::vector<wire::SearchHit>> _hits;
};

} // namespace recordings
