#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Turns one key press, its modifiers and the terminal's input modes into the bytes a terminal
// program expects, following xterm's conventions (xterm ctlseqs, "PC-Style Function Keys"):
// control bytes, CSI and SS3 sequences with the modifier parameter, and Alt as Meta sending an
// ESC prefix. Printable text without modifiers is not the key map's business: the view sends
// what the platform's text input delivers. Pure functions, no state.
//
// On Linux the Mac's Option key is Alt; `optionIsMeta` keeps its setting name and says whether
// Alt sends the ESC prefix (the Linux default). Copy and paste are Ctrl+Shift+C and Ctrl+Shift+V,
// which the view takes before it asks the key map.
namespace terminal::keymap {

struct KeyOptions {
    bool alt = false;
    bool backspaceCtrlH = false;
    bool ctrl = false;
    uint32_t modes = 0; // the renderer's mode bits; bit 0 is application cursor keys
    bool optionIsMeta = true;
    bool shift = false;
};

// A Qt key code and the label it shows ("A", "2", "["); labelOf gives the label of Qt's
// Latin-1 key codes.
QString labelOf(int qtKey);

// The bytes for the key, or nothing when the key map has nothing to send (the text input then
// delivers whatever the platform makes of the key).
std::optional<QByteArray> encodeKey(int qtKey, const QString &label, const KeyOptions &options);
inline std::optional<QByteArray> encodeKey(int qtKey, const KeyOptions &options)
{
    return encodeKey(qtKey, labelOf(qtKey), options);
}

// One character typed with a held (sticky) Control or Alt: Control maps @ A-Z [ \ ] ^ _ to
// 0-31, a space to 0 and "?" to DEL; Alt puts ESC in front.
QByteArray encodeHeldKey(const QString &text, bool alt, bool ctrl);

// Alt+digit as a function key (F1 for 1 … F10 for 0) by the key's position, whatever the
// layout: the argument is the native (XKB/evdev) key code of the digit row.
std::optional<int> optionDigitFunctionKey(uint32_t nativeScanCode);

// The control byte for a one-character label, if it has one.
std::optional<char> controlFor(const QString &label);

} // namespace terminal::keymap
