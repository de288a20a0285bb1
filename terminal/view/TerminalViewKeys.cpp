// Keys, input-method text and the send paths of the terminal view.
#include "terminal/view/TerminalView.h"

#include "terminal/InputGuard.h"
#include "terminal/KeyMap.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBoundaryFinder>

namespace terminal {
namespace {

bool printable(const QString &text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

bool isRunLineByte(char b) { return b == '\r' || b == '\n' || b == '\x0f'; }

} // namespace

bool TerminalView::isCommandChord(const QKeyEvent *event) const
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    return (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier) && event->key() >= Qt::Key_A &&
        event->key() <= Qt::Key_Z;
}

bool TerminalView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The terminal takes every key but the application's Ctrl+Shift chords, so that Ctrl
        // and Alt combinations reach the program rather than menus.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool own = key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_A;
        if (!isCommandChord(key) || own) {
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab belongs to the shell, not to the focus chain.
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return touchEvent(static_cast<QTouchEvent *>(event));
    default:
        break;
    }
    return QWidget::event(event);
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (onKey(event)) {
        event->accept();
        noteKeySent();
    } else {
        event->ignore();
    }
}

void TerminalView::keyReleaseEvent(QKeyEvent *event)
{
    if (onKey(event)) event->accept();
    else event->ignore();
}

bool TerminalView::onKey(QKeyEvent *event)
{
    if (!_session) return false;
    const int key = event->key();
    const bool press = event->type() == QEvent::KeyPress;
    if (_touch.capsLock != CapsLockAs::capsLock && key == Qt::Key_CapsLock) {
        if (!press) {
            _capsHeldAsCtrl = false;
        } else if (!event->isAutoRepeat()) {
            if (_touch.capsLock == CapsLockAs::escape) send(QByteArray(1, '\x1b'));
            else _capsHeldAsCtrl = true;
        }
        return true;
    }
    if (!press) return false;
    if (isCommandChord(event)) {
        if (_callbacks.onShortcut && _callbacks.onShortcut(key)) return true;
        return onCommandKey(key);
    }
    // While an input method composes, keys are its own.
    if (!_preedit.isEmpty()) return false;
    if (_callbacks.onKey && _callbacks.onKey(event)) return true;

    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool altHeld = mods & Qt::AltModifier;
    const bool ctrlHeld = mods & Qt::ControlModifier;
    const SessionSettings &settings = _session->settings();
    std::optional<int> functionKey;
    if (settings.optionFKeys && altHeld && !ctrlHeld)
        functionKey = keymap::optionDigitFunctionKey(event->nativeScanCode());

    keymap::KeyOptions options;
    options.alt = altHeld && !functionKey;
    options.backspaceCtrlH = settings.backspaceCtrlH;
    options.ctrl = ctrlHeld || _capsHeldAsCtrl;
    options.modes = _session->renderer().modes();
    options.optionIsMeta = settings.optionIsMeta;
    options.shift = shift;
    QString label = functionKey ? QString() : keymap::labelOf(key);
    if (label.isEmpty() && !functionKey && event->text().size() == 1 && printable(event->text())) label = event->text();
    const std::optional<QByteArray> bytes = keymap::encodeKey(functionKey.value_or(key), label, options);
    if (!bytes) {
        // Printable text the key map leaves alone: what the keyboard layout makes of the key.
        const QString text = event->text();
        if (!printable(text)) return false;
        sendTyped(text);
        return true;
    }
    const QByteArray &b = *bytes;
    const bool runLine = (b.size() == 1 && isRunLineByte(b[0])) ||
        (b.size() == 2 && b[0] == '\x1b' && isRunLineByte(b[1]));
    if (runLine) {
        if (b.size() == 2) send(b.left(1));
        submitLine(b.right(1));
        return true;
    }
    send(b);
    return true;
}

bool TerminalView::onCommandKey(int key)
{
    switch (key) {
    case Qt::Key_C:
        copy();
        return true;
    case Qt::Key_V:
        pasteFromClipboard();
        return true;
    case Qt::Key_A:
        if (_selectable) selectAll();
        return true;
    default:
        return false;
    }
}

void TerminalView::send(const QByteArray &bytes)
{
    if (!_session) return;
    _session->core().selectClear(_session->id());
    restartBlink();
    _session->write(bytes);
}

QCoro::Task<void> TerminalView::sendSequence(QByteArray bytes)
{
    if (bytes.isEmpty() || !_session) co_return;
    QPointer<TerminalView> self(this);
    _session->core().selectClear(_session->id());
    restartBlink();
    qsizetype cut = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!isRunLineByte(bytes[i])) continue;
        if (i > cut) _session->write(bytes.mid(cut, i - cut));
        const QByteArray byte = QByteArray(1, bytes[i]);
        const bool sent = co_await submitLine(byte);
        if (!self || !_session || !sent) co_return;
        cut = i + 1;
    }
    if (cut < bytes.size()) _session->write(bytes.mid(cut));
}

QCoro::Task<void> TerminalView::typeText(QString text)
{
    auto task = sendTyped(std::move(text));
    co_await task;
}

QCoro::Task<void> TerminalView::sendTyped(QString text)
{
    if (text.isEmpty() || !_session) co_return;
    QPointer<TerminalView> self(this);
    _session->core().selectClear(_session->id());
    restartBlink();
    if (!_stickyCtrl->on() && !_stickyAlt->on()) {
        co_await typeLines(text);
        co_return;
    }
    QByteArray out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    int index = 0;
    while (graphemes.toNextBoundary() != -1) {
        const qsizetype end = graphemes.position();
        const QString character = text.mid(start, end - start);
        const bool ctrl = _stickyCtrl->on() && (_stickyCtrl->locked() || index == 0);
        const bool alt = _stickyAlt->on() && (_stickyAlt->locked() || index == 0);
        out += (ctrl || alt) ? keymap::encodeHeldKey(character, alt, ctrl) : character.toUtf8();
        start = end;
        ++index;
    }
    _stickyCtrl->use();
    _stickyAlt->use();
    co_await sendSequence(out);
    if (self) update();
}

QCoro::Task<void> TerminalView::typeLines(QString text)
{
    QPointer<TerminalView> self(this);
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!self || !_session) co_return;
        if (!pieces[i].isEmpty()) _session->write(pieces[i].toUtf8());
        if (i + 1 == pieces.size()) break;
        const bool sent = co_await submitLine();
        if (!sent) co_return;
    }
}

void TerminalView::reportFocus(bool focused)
{
    if (!_session || !(_session->renderer().modes() & mode::focusReport)) return;
    _session->writeTextSilently(focused ? QStringLiteral("\x1b[I") : QStringLiteral("\x1b[O"));
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    if (!commit.isEmpty()) {
        _preedit.clear();
        sendTyped(commit);
    }
    if (preedit != _preedit) {
        _preedit = preedit;
        updateCursor();
        update();
    }
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect().toRect();
    case Qt::ImHints:
        return int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhMultiLine | Qt::ImhPreferLatin);
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    case Qt::ImEnterKeyType:
        return int(Qt::EnterKeyReturn);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

} // namespace terminal
