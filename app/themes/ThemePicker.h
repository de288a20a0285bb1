#pragma once

#include "app/themes/service/MyThemes.h"
#include "terminal/TerminalTheme.h"

#include <QCoro/QCoroTask>

#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace themes {

class MyThemes;
class UiAppearance;

// One theme in a list: its card, its name, a check mark when current; Enter, Space or a click
// chooses it, the menu key or a right click opens its actions.
class ThemeRow final : public QFrame {
    Q_OBJECT
public:
    ThemeRow(const terminal::TerminalTheme &theme, bool current, bool mine, QWidget *parent = nullptr);
    bool current() const { return _current; }

Q_SIGNALS:
    void chosen();
    void actions();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool _current;
    bool _hover = false;
};

enum class Act { edit, duplicate, rename, exportFile, copy, remove };

// The settings page of the terminal colour theme: a sample in the current theme, the user's
// own themes with new and import, then the included themes (a spinner until they are read).
class ThemePicker final : public QWidget {
    Q_OBJECT
public:
    explicit ThemePicker(MyThemes &themes, QWidget *parent = nullptr);

    // The included themes as read; until then a spinner stands in their place.
    void setIncluded(std::vector<terminal::TerminalTheme> included);
    bool loaded() const { return _loaded; }
    // Runs one action of a user theme (the menu's choice).
    QCoro::Task<void> act(MyTheme custom, Act act);

private:
    void rebuild();
    void openActions(const MyTheme &custom, QWidget *anchor);
    void openImport(QWidget *anchor);

    MyThemes &_themes;
    std::vector<terminal::TerminalTheme> _included;
    bool _loaded = false;
    QWidget *_content;
    QVBoxLayout *_list;
};

} // namespace themes
