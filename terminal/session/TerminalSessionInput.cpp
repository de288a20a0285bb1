// The write path: typed bytes with the Return hook and the typed line, silent reports, secrets,
// and pastes (bracketed when the program asked for it, xterm mode 2004).
#include "terminal/session/TerminalSession.h"

#include "terminal/PasteEncoding.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/HeldKeyRepeat.h"

namespace terminal {
namespace {

std::vector<uint8_t> toVector(const QByteArray &bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

} // namespace

void TerminalSession::countInput()
{
    ++_inputs;
    Q_EMIT inputsChanged(_inputs);
}

void TerminalSession::type(const QByteArray &bytes)
{
    // Repeats written before these bytes are told first, so that the typing hook keeps the order.
    if (_repeat) tellRepeats();
    countInput();
    _core->write(_id, toVector(bytes));
    if (_hooks.onTyped) _hooks.onTyped(bytes);
}

void TerminalSession::write(const QByteArray &bytes)
{
    if (_state == SessionState::closed || _disposed) return;
    _renderer->setPixelOffset(0.0);
    if (_settings.inputBlocked) {
        if (_hooks.onBlockedInput) _hooks.onBlockedInput();
        return;
    }
    const qsizetype cr = bytes.indexOf('\r');
    if (cr >= 0 && cr == bytes.size() - 1 && !bytes.contains('\x1b') && _hooks.onReturn) {
        const QString line = QString::fromUtf8(bytes.left(cr));
        if (_hooks.onReturn(_typedLine + line)) {
            if (cr > 0) type(bytes.left(cr));
            _typedLine += line;
            return;
        }
    }
    type(bytes);
    if (cr < 0) _typedLine += QString::fromUtf8(bytes);
    else _typedLine.clear();
}

void TerminalSession::writeText(const QString &text) { write(text.toUtf8()); }

bool TerminalSession::startRepeat(QByteArray first, QByteArray rest, std::chrono::steady_clock::time_point firstDue,
                                  std::function<int(qint64)> gapMs)
{
    stopRepeat();
    if (_state == SessionState::closed || _disposed || _settings.inputBlocked) return false;
    // Repeats are keys, never a line's end: the Return hook has nothing to see in them.
    if (first.contains('\r') || rest.contains('\r')) return false;
    // The repeat's thread ends (dispose) before the session goes, so it may name the session; a
    // call queued for a session gone since is dropped with it.
    _repeat = std::make_unique<HeldKeyRepeat>(_core, _id, std::move(first), std::move(rest), firstDue, std::move(gapMs),
                                              [this] {
                                                  QMetaObject::invokeMethod(
                                                      this,
                                                      [this] {
                                                          if (_repeat) tellRepeats();
                                                      },
                                                      Qt::QueuedConnection);
                                              });
    return true;
}

void TerminalSession::setRepeatBytes(QByteArray rest)
{
    if (_repeat) _repeat->setRest(std::move(rest));
}

int TerminalSession::stopRepeat()
{
    if (!_repeat) return 0;
    _repeat->stop();
    tellRepeats();
    const int written = _repeat->written();
    _repeat.reset();
    return written;
}

void TerminalSession::tellRepeats()
{
    for (const QByteArray &bytes : _repeat->take()) {
        if (_disposed) return;
        _renderer->setPixelOffset(0.0);
        countInput();
        if (_hooks.onTyped) _hooks.onTyped(bytes);
        _typedLine += QString::fromUtf8(bytes);
    }
}

void TerminalSession::writeSilently(const QByteArray &bytes)
{
    if (_disposed) return;
    countInput();
    _core->write(_id, toVector(bytes));
}

void TerminalSession::writeTextSilently(const QString &text) { writeSilently(text.toUtf8()); }

void TerminalSession::writeSecret(const QString &secret)
{
    if (_state == SessionState::closed || _disposed) return;
    _renderer->setPixelOffset(0.0);
    if (_settings.inputBlocked) {
        if (_hooks.onBlockedInput) _hooks.onBlockedInput();
        return;
    }
    countInput();
    _core->writeSecret(_id, secret.toStdString(), {13});
}

void TerminalSession::releaseReturn()
{
    if (_state == SessionState::closed || _disposed) return;
    _typedLine.clear();
    type(QByteArray(1, '\r'));
}

void TerminalSession::paste(const QString &text)
{
    writeText(encodePaste(text, _renderer->modes() & mode::bracketedPaste));
}

void pasteSnippet(TerminalSession &session, const QString &text)
{
    const QString rest = snippetText(text);
    if (!rest.isEmpty()) session.paste(rest);
}

} // namespace terminal
