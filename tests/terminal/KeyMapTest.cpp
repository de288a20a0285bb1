#include "terminal/KeyMap.h"
#include "terminal/MouseReport.h"

#include <Qt>

#include <gtest/gtest.h>

using namespace terminal;

namespace {

struct KeyCase {
    const char *name;
    int key;
    keymap::KeyOptions options;
    std::optional<QByteArray> bytes;
};

keymap::KeyOptions opts(bool shift = false, bool alt = false, bool ctrl = false, uint32_t modes = 0, bool meta = true,
                        bool ctrlH = false)
{
    return keymap::KeyOptions{alt, ctrlH, ctrl, modes, meta, shift};
}

constexpr uint32_t appCursor = 0x1;

} // namespace

TEST(KeyMap, EncodesKeysAsXtermDoes)
{
    const std::vector<KeyCase> cases = {
        {"Up", Qt::Key_Up, opts(), QByteArray("\x1b[A")},
        {"Up, application cursor keys", Qt::Key_Up, opts(false, false, false, appCursor), QByteArray("\x1bOA")},
        {"Shift+Up", Qt::Key_Up, opts(true), QByteArray("\x1b[1;2A")},
        {"Shift+Up, application cursor keys", Qt::Key_Up, opts(true, false, false, appCursor), QByteArray("\x1b[1;2A")},
        {"Control+Up", Qt::Key_Up, opts(false, false, true), QByteArray("\x1b[1;5A")},
        {"Shift+Alt+Control+Left", Qt::Key_Left, opts(true, true, true), QByteArray("\x1b[1;8D")},
        {"Home, application cursor keys", Qt::Key_Home, opts(false, false, false, appCursor), QByteArray("\x1bOH")},
        {"End, application cursor keys", Qt::Key_End, opts(false, false, false, appCursor), QByteArray("\x1bOF")},
        {"F1", Qt::Key_F1, opts(), QByteArray("\x1bOP")},
        {"Shift+F1", Qt::Key_F1, opts(true), QByteArray("\x1b[1;2P")},
        {"F4", Qt::Key_F4, opts(), QByteArray("\x1bOS")},
        {"F5", Qt::Key_F5, opts(), QByteArray("\x1b[15~")},
        {"Control+F5", Qt::Key_F5, opts(false, false, true), QByteArray("\x1b[15;5~")},
        {"F12", Qt::Key_F12, opts(), QByteArray("\x1b[24~")},
        {"Delete", Qt::Key_Delete, opts(), QByteArray("\x1b[3~")},
        {"Alt+Page Down", Qt::Key_PageDown, opts(false, true), QByteArray("\x1b[6;3~")},
        {"Enter", Qt::Key_Return, opts(true, false, true), QByteArray("\r")},
        {"Keypad Enter", Qt::Key_Enter, opts(), QByteArray("\r")},
        {"Alt+Enter", Qt::Key_Return, opts(false, true), QByteArray("\x1b\r")},
        {"Alt+Enter, Alt not Meta", Qt::Key_Return, opts(false, true, false, 0, false), QByteArray("\r")},
        {"Tab", Qt::Key_Tab, opts(false, true, true), QByteArray("\t")},
        {"Shift+Tab", Qt::Key_Tab, opts(true, true, true), QByteArray("\x1b[Z")},
        {"Backtab", Qt::Key_Backtab, opts(true), QByteArray("\x1b[Z")},
        {"Escape", Qt::Key_Escape, opts(), QByteArray("\x1b")},
        {"Backspace", Qt::Key_Backspace, opts(), QByteArray("\x7f")},
        {"Backspace as Control-H", Qt::Key_Backspace, opts(false, false, false, 0, true, true), QByteArray("\x08")},
        {"Alt+Backspace", Qt::Key_Backspace, opts(false, true), QByteArray("\x1b\x7f")},
        {"Control+C", Qt::Key_C, opts(false, false, true), QByteArray("\x03")},
        {"Control+Shift+C", Qt::Key_C, opts(true, false, true), QByteArray("\x03")},
        {"Control+[", Qt::Key_BracketLeft, opts(false, false, true), QByteArray("\x1b")},
        {"Control+/", Qt::Key_Slash, opts(false, false, true), QByteArray("\x1f")},
        {"Control+8", Qt::Key_8, opts(false, false, true), QByteArray("\x7f")},
        {"Control+Space", Qt::Key_Space, opts(false, false, true), QByteArray(1, '\0')},
        {"Control+1", Qt::Key_1, opts(false, false, true), std::nullopt},
        // xterm: Control+Alt+letter with Alt as Meta is ESC and the control byte.
        {"Control+Alt+X", Qt::Key_X, opts(false, true, true), QByteArray("\x1b\x18")},
        {"Control+Alt+X, Alt not Meta", Qt::Key_X, opts(false, true, true, 0, false), QByteArray("\x18")},
        {"Alt+B", Qt::Key_B, opts(false, true),
         QByteArray("\x1b"
                    "b")},
        {"Alt+Shift+B", Qt::Key_B, opts(true, true),
         QByteArray("\x1b"
                    "B")},
        {"Alt+B, Alt not Meta", Qt::Key_B, opts(false, true, false, 0, false), std::nullopt},
        {"plain letter", Qt::Key_A, opts(), std::nullopt},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keymap::encodeKey(c.key, c.options), c.bytes);
    }
}

TEST(KeyMap, HeldKeys)
{
    struct Case {
        QString text;
        bool alt, ctrl;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"c", false, true, "\x03"},
        {"C", false, true, "\x03"},
        {"[", false, true, "\x1b"},
        {"?", false, true, "\x7f"},
        {" ", false, true, QByteArray(1, '\0')},
        {"1", false, true, "1"},
        {QString::fromUtf8("é"), false, true, QString::fromUtf8("é").toUtf8()},
        {"b", true, false,
         "\x1b"
         "b"},
        {"c", true, true, "\x1b\x03"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(keymap::encodeHeldKey(c.text, c.alt, c.ctrl), c.bytes);
    }
}

TEST(KeyMap, AltDigitsByKeyPosition)
{
    EXPECT_EQ(keymap::optionDigitFunctionKey(10), Qt::Key_F1);
    EXPECT_EQ(keymap::optionDigitFunctionKey(12), Qt::Key_F3);
    EXPECT_EQ(keymap::optionDigitFunctionKey(19), Qt::Key_F10);
    EXPECT_EQ(keymap::optionDigitFunctionKey(20), std::nullopt);
    EXPECT_EQ(keymap::encodeKey(*keymap::optionDigitFunctionKey(12), opts(true)), QByteArray("\x1b[1;2R"));
}

TEST(MouseReport, EncodesBothFormsAndKeepsModifiersOnRelease)
{
    using mouse::encodeReport;
    const mouse::Modifiers none;
    const mouse::Modifiers ctrl{false, false, true};
    const mouse::Modifiers shiftAlt{true, true, false};
    EXPECT_EQ(encodeReport(mouse::primary, 0, 0, true, ctrl, 0x48), QByteArray("\x1b[<16;1;1M"));
    EXPECT_EQ(encodeReport(mouse::primary, 0, 0, false, ctrl, 0x48), QByteArray("\x1b[<16;1;1m"));
    EXPECT_EQ(encodeReport(mouse::none, 4, 2, true, none, 0x60, true), QByteArray("\x1b[<35;5;3M"));
    EXPECT_EQ(encodeReport(mouse::wheelDown, 1, 1, true, none, 0x48), QByteArray("\x1b[<65;2;2M"));

    EXPECT_EQ(encodeReport(mouse::secondary, 1, 2, true, none, 0x8), QByteArray("\x1b[M\x22\x22\x23"));
    EXPECT_EQ(encodeReport(mouse::secondary, 1, 2, false, none, 0x8), QByteArray("\x1b[M\x23\x22\x23"));
    // The release of a Control+click keeps the Control bit: 3 + 16 + 32.
    EXPECT_EQ(encodeReport(mouse::primary, 0, 0, false, ctrl, 0x8), QByteArray("\x1b[M\x33\x21\x21"));
    EXPECT_EQ(encodeReport(mouse::primary, 0, 0, false, shiftAlt, 0x8), QByteArray("\x1b[M\x2f\x21\x21"));
    // Columns and rows beyond 222 are clamped so the byte stays a single byte.
    EXPECT_EQ(encodeReport(mouse::primary, 300, 0, true, none, 0x8).at(4), char(255));
}
