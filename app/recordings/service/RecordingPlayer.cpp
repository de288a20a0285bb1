#include "app/recordings/service/RecordingPlayer.h"

#include "app/recordings/service/RecordingService.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Recording.h"
#include "core_api/modules/Terminal.h"
#include "data/NextEmission.h"
#include "terminal/session/TerminalSession.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace recordings {

RecordingService *RecordingPlayer::service() const { return _service.data(); }

namespace {

QString base36(int64_t value) { return QString::number(qulonglong(value), 36).toLower(); }

} // namespace

RecordingPlayer::RecordingPlayer(wire::RecordingItem recording, terminal::TerminalFont font, RecordingService *service,
                                 terminal::TerminalTheme theme, QObject *parent)
    : QObject(parent), _recording(std::move(recording)), _service(service),
      _session(new terminal::TerminalSession(QString::fromStdString(_recording.title), std::move(font), theme)),
      _theme(std::move(theme)), _timer(std::chrono::milliseconds(kPollMs), [this] { poll(); }),
      _durationMs(int64_t(std::min<uint64_t>(_recording.durationMs, uint64_t(std::numeric_limits<int64_t>::max()))))
{
    if (_service) _skipPauses = _service->settings().skipPauses;
    _session->setParent(this);
    _session->openRecording(QString::fromStdString(_recording.id));
    wake();
    loadOutline();
}

RecordingPlayer::~RecordingPlayer() { dispose(); }

void RecordingPlayer::wake()
{
    _idlePolls = 0;
    if (!_disposed) _timer.start();
}

void RecordingPlayer::poll()
{
    if (_disposed) return;
    const std::optional<wire::PlayerView> view = core::recording::playerState(_session->id());
    if (!view) return;
    if (!_started) {
        _started = true;
        if (!_skipPauses) core::recording::playerSkipPauses(_session->id(), false);
    }
    if (!view->playing) {
        if (++_idlePolls >= kIdlePolls) _timer.stop();
    } else {
        _idlePolls = 0;
    }
    const bool moved = view->playing != _playing || int64_t(view->positionMs) != _positionMs ||
        view->cols != _columns || view->rows != _rows || view->flag != _flag;
    _playing = view->playing;
    _positionMs = int64_t(view->positionMs);
    _columns = view->cols;
    _rows = view->rows;
    _flag = view->flag;
    _durationMs = int64_t(view->durationMs);
    if (moved) Q_EMIT changed();
}

void RecordingPlayer::toggle()
{
    if (_disposed) return;
    core::recording::playerPlay(_session->id(), !_playing);
    wake();
}

void RecordingPlayer::seek(int64_t positionMs)
{
    if (_disposed) return;
    _positionMs = std::clamp<int64_t>(positionMs, 0, std::max<int64_t>(0, _durationMs));
    core::recording::playerSeek(_session->id(), uint64_t(_positionMs));
    wake();
    Q_EMIT changed();
}

void RecordingPlayer::setSpeed(double speed)
{
    if (_disposed) return;
    _speed = speed;
    core::recording::playerSpeed(_session->id(), speed);
    wake();
    Q_EMIT changed();
}

void RecordingPlayer::setSkipPauses(bool skip)
{
    if (_disposed) return;
    _skipPauses = skip;
    if (_started) core::recording::playerSkipPauses(_session->id(), skip);
    wake();
    Q_EMIT changed();
    if (_service && _service->settings().skipPauses != skip) {
        _service->settings().skipPauses = skip;
        [](QPointer<RecordingService> service) -> QCoro::Task<void> {
            try {
                if (service) co_await service->saveSettings();
            } catch (const std::exception &) {
                // The choice holds for this player; the stored one stays.
            }
        }(_service);
    }
}

QCoro::Task<void> RecordingPlayer::loadOutline()
{
    QPointer<RecordingPlayer> self(this);
    loadNotes();
    const std::string id = _recording.id;
    try {
        const wire::RecordingOutline outline = co_await core::recording::recordingOutline(id);
        if (!self) co_return;
        _commands = outline.commands;
        ++_listsRevision;
        _intact = outline.intact;
    } catch (const std::exception &e) {
        if (!self) co_return;
        qDebug() << "Recording outline not read:" << e.what();
        _intact = false;
        _commands.clear();
        ++_listsRevision;
    }
    Q_EMIT changed();
}

QCoro::Task<void> RecordingPlayer::loadNotes()
{
    QPointer<RecordingPlayer> self(this);
    const std::string id = _recording.id;
    try {
        auto notes = co_await core::recording::recordingNotes(id);
        if (!self) co_return;
        _notes = std::move(notes);
        ++_listsRevision;
    } catch (const std::exception &e) {
        if (!self) co_return;
        _notesError = core::shownError(e);
        ++_listsRevision;
    }
    Q_EMIT changed();
}

std::vector<wire::RecordingNoteItem> RecordingPlayer::latestNotes() const
{
    return _pendingNotes ? *_pendingNotes : _notes;
}

QCoro::Task<bool> RecordingPlayer::addNote(QString text, std::optional<int64_t> atMs)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::vector<wire::RecordingNoteItem> notes = latestNotes();
    wire::RecordingNoteItem note;
    note.id = (base36(now) + QString::number(notes.size())).toStdString();
    note.atMs = uint64_t(std::clamp<int64_t>(atMs.value_or(_positionMs), 0, std::max<int64_t>(0, _durationMs)));
    note.text = text.trimmed().toStdString();
    note.time = now;
    notes.push_back(std::move(note));
    co_return co_await saveNotes(std::move(notes));
}

QCoro::Task<bool> RecordingPlayer::editNote(wire::RecordingNoteItem note, QString text)
{
    std::vector<wire::RecordingNoteItem> notes = latestNotes();
    for (auto &n : notes)
        if (n.id == note.id) n.text = text.trimmed().toStdString();
    co_return co_await saveNotes(std::move(notes));
}

QCoro::Task<bool> RecordingPlayer::removeNote(wire::RecordingNoteItem note)
{
    std::vector<wire::RecordingNoteItem> notes = latestNotes();
    std::erase_if(notes, [&](const wire::RecordingNoteItem &n) { return n.id == note.id; });
    co_return co_await saveNotes(std::move(notes));
}

QCoro::Task<bool> RecordingPlayer::saveNotes(std::vector<wire::RecordingNoteItem> notes)
{
    QPointer<RecordingPlayer> self(this);
    // The next note builds on this list, saved or not yet; the saves go to the core in order.
    _pendingNotes = notes;
    while (self && _savesRunning > 0) co_await appdata::nextEmission(this, &RecordingPlayer::changed);
    if (!self) co_return false;
    ++_savesRunning;
    const std::string id = _recording.id;
    bool saved = false;
    try {
        co_await core::recording::recordingNotesSave(id, notes);
        saved = true;
    } catch (const std::exception &e) {
        if (self) {
            _notesError = core::shownError(e);
            ++_listsRevision;
        }
    }
    if (!self) co_return saved;
    --_savesRunning;
    if (saved) {
        std::stable_sort(notes.begin(), notes.end(), [](const auto &a, const auto &b) { return a.atMs < b.atMs; });
        _notes = std::move(notes);
        _notesError.reset();
        ++_listsRevision;
    }
    if (_savesRunning == 0) _pendingNotes.reset();
    Q_EMIT changed();
    co_return saved;
}

QCoro::Task<void> RecordingPlayer::search(QString text)
{
    QPointer<RecordingPlayer> self(this);
    if (text.trimmed().isEmpty()) {
        _hits.reset();
        ++_listsRevision;
        Q_EMIT changed();
        co_return;
    }
    const std::string id = _recording.id;
    const std::string query = text.toStdString();
    auto hits = co_await core::recording::recordingSearch(id, query);
    if (!self) co_return;
    _hits = std::move(hits);
    ++_listsRevision;
    Q_EMIT changed();
}

void RecordingPlayer::showHit(int64_t positionMs, const QString &text)
{
    seek(positionMs);
    QPointer<RecordingPlayer> self(this);
    QTimer::singleShot(250, this, [self, text] {
        if (!self || self->_disposed) return;
        core::terminal::terminalSearch(self->_session->id(), text.toStdString(), false);
    });
}

void RecordingPlayer::dispose()
{
    if (_disposed) return;
    _disposed = true;
    _timer.stop();
    core::recording::playerClose(_session->id());
    _session->dispose();
}

} // namespace recordings
