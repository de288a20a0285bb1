#pragma once

#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"

#include <QWidget>

class QLabel;

namespace themes {

class MT;

// A sample terminal screen that shows every colour role of a theme, without a session.
class ThemePreview final : public QWidget {
public:
    explicit ThemePreview(terminal::TerminalTheme theme, terminal::TerminalFont font = {}, QWidget *parent = nullptr);
    void setTheme(const terminal::TerminalTheme &theme);
    const terminal::TerminalTheme &theme() const { return _theme; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    terminal::TerminalTheme _theme;
    terminal::TerminalFont _font;
};

// A small card of a theme for lists. ownFirstLine gives the included themes' "me@web:~$ ls".
class ThemeChip final : public QWidget {
public:
    ThemeChip(terminal::TerminalTheme theme, QSize size, bool webLine = false, QWidget *parent = nullptr);
    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    terminal::TerminalTheme _theme;
    QSize _size;
    bool _webLine;
};

// A 28 by 20 swatch of a theme: its background with six palette stripes.
class ThemeSwatch final : public QWidget {
public:
    explicit ThemeSwatch(terminal::TerminalTheme theme, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {28, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    terminal::TerminalTheme _theme;
};

// The parts of a theme that are hard to read, as one text; empty when every check passes.
QString contrastHintText(const MT &mt, const terminal::TerminalTheme &theme);

// The warning line under a preview; hidden and of no size when the theme reads well.
class ContrastHint final : public QWidget {
public:
    explicit ContrastHint(const terminal::TerminalTheme &theme, QWidget *parent = nullptr);
    void setTheme(const terminal::TerminalTheme &theme);
    QString text() const;

private:
    QLabel *_label;
};

} // namespace themes
