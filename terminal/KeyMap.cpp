#include "terminal/KeyMap.h"

#include <Qt>

namespace terminal::keymap {
namespace {

constexpr char esc = '\x1b';

int modifierNumber(const KeyOptions &o) { return 1 + (o.shift ? 1 : 0) + (o.alt ? 2 : 0) + (o.ctrl ? 4 : 0); }

// Cursor keys: CSI or SS3 with a final character.
std::optional<char> cursorFinal(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return 'A';
    case Qt::Key_Down:
        return 'B';
    case Qt::Key_Right:
        return 'C';
    case Qt::Key_Left:
        return 'D';
    case Qt::Key_Home:
        return 'H';
    case Qt::Key_End:
        return 'F';
    default:
        return std::nullopt;
    }
}

// Editing keypad and F5-F12: CSI n ~.
std::optional<int> tildeNumber(int key)
{
    switch (key) {
    case Qt::Key_Insert:
        return 2;
    case Qt::Key_Delete:
        return 3;
    case Qt::Key_PageUp:
        return 5;
    case Qt::Key_PageDown:
        return 6;
    case Qt::Key_F5:
        return 15;
    case Qt::Key_F6:
        return 17;
    case Qt::Key_F7:
        return 18;
    case Qt::Key_F8:
        return 19;
    case Qt::Key_F9:
        return 20;
    case Qt::Key_F10:
        return 21;
    case Qt::Key_F11:
        return 23;
    case Qt::Key_F12:
        return 24;
    default:
        return std::nullopt;
    }
}

// F1-F4: SS3 P … S.
std::optional<char> ss3Final(int key)
{
    switch (key) {
    case Qt::Key_F1:
        return 'P';
    case Qt::Key_F2:
        return 'Q';
    case Qt::Key_F3:
        return 'R';
    case Qt::Key_F4:
        return 'S';
    default:
        return std::nullopt;
    }
}

QByteArray csi(const QByteArray &body) { return QByteArray("\x1b[") + body; }

} // namespace

QString labelOf(int qtKey)
{
    if (qtKey >= 0x20 && qtKey <= 0xFF) return QString(QChar(char16_t(qtKey)));
    return {};
}

std::optional<char> controlFor(const QString &label)
{
    if (label.size() != 1) return std::nullopt;
    const QChar c = label.at(0).toUpper();
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z') return char(u - 64);
    switch (u) {
    case ' ':
    case '2':
    case '@':
        return '\0';
    case '[':
    case '3':
        return '\x1b';
    case '\\':
    case '4':
        return '\x1c';
    case ']':
    case '5':
        return '\x1d';
    case '^':
    case '6':
        return '\x1e';
    case '_':
    case '7':
    case '/':
        return '\x1f';
    case '8':
        return '\x7f';
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> encodeKey(int key, const QString &label, const KeyOptions &o)
{
    const int m = modifierNumber(o);
    if (auto final = cursorFinal(key)) {
        if (m > 1) return csi("1;" + QByteArray::number(m) + *final);
        return QByteArray(o.modes & 0x1 ? "\x1bO" : "\x1b[") + *final;
    }
    if (auto n = tildeNumber(key)) {
        if (m == 1) return csi(QByteArray::number(*n) + '~');
        return csi(QByteArray::number(*n) + ';' + QByteArray::number(m) + '~');
    }
    if (auto final = ss3Final(key)) {
        if (m == 1) return QByteArray("\x1bO") + *final;
        return csi("1;" + QByteArray::number(m) + *final);
    }
    const bool meta = o.alt && o.optionIsMeta;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return meta ? QByteArray("\x1b\r") : QByteArray("\r");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return o.shift || key == Qt::Key_Backtab ? QByteArray("\x1b[Z") : QByteArray("\t");
    case Qt::Key_Escape:
        return QByteArray(1, esc);
    case Qt::Key_Backspace: {
        QByteArray b(1, o.backspaceCtrlH ? '\x08' : '\x7f');
        return meta ? esc + b : b;
    }
    default:
        break;
    }
    if (o.ctrl) {
        // Control+Alt+letter keeps its Control: with Alt as Meta, xterm sends ESC and the
        // control byte; without it, the control byte alone.
        auto control = controlFor(label);
        if (!control) return std::nullopt;
        QByteArray b(1, *control);
        return meta ? esc + b : b;
    }
    if (meta && label.size() == 1) {
        const QString shown = o.shift ? label.toUpper() : label.toLower();
        return esc + shown.toUtf8();
    }
    return std::nullopt;
}

QByteArray encodeHeldKey(const QString &text, bool alt, bool ctrl)
{
    QByteArray bytes = text.toUtf8();
    if (ctrl && !text.isEmpty()) {
        const char16_t u = text.toUpper().at(0).unicode();
        if (u >= 64 && u <= 95) bytes = QByteArray(1, char(u - 64));
        else if (u == ' ') bytes = QByteArray(1, '\0');
        else if (u == '?') bytes = QByteArray(1, '\x7f');
    }
    if (alt) bytes.prepend(esc);
    return bytes;
}

std::optional<int> optionDigitFunctionKey(uint32_t nativeScanCode)
{
    // XKB key codes of the digit row: 10 is the key of "1", … 18 of "9", 19 of "0".
    if (nativeScanCode >= 10 && nativeScanCode <= 19) return Qt::Key_F1 + int(nativeScanCode - 10);
    return std::nullopt;
}

} // namespace terminal::keymap
