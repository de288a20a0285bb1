#pragma once

#include "app/themes/service/MyThemes.h"
#include "terminal/ThemeImportException.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>
#include <variant>

class QWidget;

namespace themes {

class MT;
class MyThemes;

enum class From { file, clipboard };

// A picked theme file is read only up to this size.
inline constexpr qint64 themeFileLimit = 262144;

QString importErrorText(const MT &mt, const terminal::ThemeImportException &error);

// Writes the theme file at the path in one step (a temporary file renamed over it), so a failed
// write leaves what was there; the error text on failure.
std::optional<QString> writeThemeFile(const QString &path, const terminal::TerminalTheme &theme);
// The file's text, or why it cannot be a theme: too large (before reading) or not UTF-8 text.
std::variant<QString, terminal::ThemeImportException> readThemeFile(const QString &path);

// Reads a theme from text and adds it under a free name; the refusal when the text is no theme.
// The imported theme does not become the app theme.
std::variant<MyTheme, terminal::ThemeImportException> importThemeText(MyThemes &themes, const QString &text);

// The save dialog, then the write; a failed write is told to the user.
QCoro::Task<void> exportThemeFlow(QWidget *context, terminal::TerminalTheme theme);
// Asks for the file or reads the clipboard, then imports; "Added …" or the reason it was refused.
QCoro::Task<void> importThemeFlow(QWidget *context, MyThemes &themes, From from);
// "Delete {name}?"; true only when the user confirmed.
QCoro::Task<bool> confirmDelete(QWidget *context, QString name);

} // namespace themes
