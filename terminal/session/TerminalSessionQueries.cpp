// Size and scrolling, the read-only questions the core answers about the session, the derived
// status that tab bars show, the screen's text, and the small setters.
#include "terminal/session/TerminalSession.h"

#include "terminal/PromptPaint.h"
#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/AppAway.h"

#include <QRegularExpression>

#include <cmath>

namespace terminal {
namespace {

std::optional<QString> text(const std::optional<std::string> &s)
{
    if (!s) return std::nullopt;
    return QString::fromStdString(*s);
}

uint16_t rowArg(int row) { return uint16_t(std::clamp(row, 0, 0xFFFF)); }

} // namespace

void TerminalSession::resize(int cols, int rows, double cellWidth, double cellHeight)
{
    if (cols == _cols && rows == _rows) return;
    _cols = cols;
    _rows = rows;
    if (_hooks.onResize) _hooks.onResize(cols, rows);
    if (!_started) return;
    _core->resize(_id, uint16_t(cols), uint16_t(rows));
    _core->setCellPixels(_id, uint16_t(std::lround(cellWidth)), uint16_t(std::lround(cellHeight)));
}

void TerminalSession::scroll(int delta)
{
    _renderer->setPixelOffset(0.0);
    _core->scroll(_id, delta);
}

void TerminalSession::scrollNow(int delta)
{
    if (!_started || delta == 0) return;
    auto frame = _core->scrollNow(_id, delta);
    if (!frame) return;
    applyFrame(QByteArray(reinterpret_cast<const char *>(frame->data()), qsizetype(frame->size())));
}

bool TerminalSession::asksSecret() const { return _core->asksSecret(_id); }
std::optional<QString> TerminalSession::typedCommand() const { return text(_core->typedCommand(_id)); }
std::optional<QString> TerminalSession::reportedFolder() const { return text(_core->reportedFolder(_id)); }
std::optional<QString> TerminalSession::selectedText() const { return text(_core->selectionText(_id)); }

std::optional<wire::ShellCommand> TerminalSession::lastCommand() const
{
    if (!_started) return std::nullopt;
    return _core->lastCommand(_id);
}

bool TerminalSession::hasShellIntegration() const { return _started && _core->hasShellIntegration(_id); }

bool TerminalSession::jumpToPrompt(bool forward) { return _started && _core->jumpToPrompt(_id, forward); }

std::optional<wire::ShellCommand> TerminalSession::commandAt(int row) const
{
    if (!_started) return std::nullopt;
    return _core->commandAt(_id, rowArg(row));
}

std::optional<QString> TerminalSession::commandOutputAt(int row) const
{
    if (!_started) return std::nullopt;
    return text(_core->commandOutputAt(_id, rowArg(row)));
}

bool TerminalSession::selectCommandOutput(int row) { return _started && _core->selectCommandOutput(_id, rowArg(row)); }

bool TerminalSession::lost() const
{
    return _state == SessionState::closed && _error == QStringLiteral("the connection was lost");
}

SessionAttention TerminalSession::attention() const
{
    if (_state == SessionState::closed && _error) return SessionAttention::failed;
    if (_questions >= 1) return SessionAttention::waiting;
    if (_stage == QLatin1String("Login needed") && _state == SessionState::connecting) return SessionAttention::waiting;
    if (_state == SessionState::connected && asksSecret()) return SessionAttention::waiting;
    if (_newOutput) return SessionAttention::newOutput;
    return SessionAttention::none;
}

std::optional<int> TerminalSession::moshSilentSeconds() const
{
    if (!_isMosh || _state != SessionState::connected || !_stage.startsWith(QLatin1String("No contact")))
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const auto m = digits.match(_stage);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = m.captured(0).toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QStringList TerminalSession::screenRows()
{
    // The screen as the core last drew it: a tmux pane keeps tmux's size, which may differ from
    // the view's.
    auto rowsOf = [](const TerminalRenderer &r) {
        QStringList out;
        for (int row = 0; row < r.rows(); ++row) {
            auto it = r.rowRuns().find(row);
            out << (it == r.rowRuns().end() ? QString() : prompt_paint::rowTextOf(it->second, 0, r.cols()));
        }
        return out;
    };
    if (frameless() && _started && !_disposed) {
        // Frames are not applied while away or off screen: read a fresh one without touching the
        // screen.
        if (auto bytes = _core->redrawNow(_id)) {
            const QByteArray frameBytes(reinterpret_cast<const char *>(bytes->data()), qsizetype(bytes->size()));
            if (auto frame = TermFrame::decode(frameBytes)) {
                TerminalRenderer fresh(_renderer->font(), _renderer->theme());
                fresh.apply(*frame);
                return rowsOf(fresh);
            }
        }
    }
    return rowsOf(*_renderer);
}

void TerminalSession::setHideSensitive(bool hide)
{
    if (_disposed || hide == _hideSensitive) return;
    _hideSensitive = hide;
    notify();
}

void TerminalSession::setRecording(bool recording, bool failed, bool full, bool idle)
{
    if (_disposed) return;
    if (recording == _recording && failed == _recordingFailed && full == _recordingFull && idle == _recordingIdle)
        return;
    _recording = recording;
    _recordingFailed = failed;
    _recordingFull = full;
    _recordingIdle = idle;
    notify();
}

void TerminalSession::markSeen()
{
    if (!_newOutput) return;
    _newOutput = false;
    notify();
}

void TerminalSession::closeBanner()
{
    if (_bannerClosed) return;
    _bannerClosed = true;
    notify();
}

void TerminalSession::showBanner(const QString &text)
{
    _banner = text;
    _bannerClosed = false;
    notify();
}

bool errorNeedsPerson(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("authentication failed")) ||
        lower.contains(QLatin1String("identity was not accepted")) || lower.contains(QLatin1String("key not valid"));
}

} // namespace terminal
