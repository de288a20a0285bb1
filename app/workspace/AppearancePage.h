#pragma once

#include "app/workspace/views/ThemeSplit.h"
#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app

namespace workspace {

// The font families offered, in the order shown: the terminal's own list, as far as this machine
// can draw them.
QStringList offeredFontFamilies();

// A one-line prompt sample painted in a theme's colours and the terminal font's family.
class ThemePromptSample final : public QWidget {
public:
    ThemePromptSample(terminal::TerminalTheme theme, QString family, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {134, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    terminal::TerminalTheme _theme;
    QString _family;
};

// The "Appearance" page of the side panel: the terminal font family, the text size and the
// terminal theme for every pane of the app, through the terminal look, which the shell keeps on
// this device. It keeps its open section and theme search while it stays the shown page.
class AppearancePage final : public QWidget {
    Q_OBJECT

public:
    AppearancePage(app::TerminalLook &look, app::OpenVault &vault, QWidget *parent = nullptr);

    void rebuild();
    bool othersOpen() const { return _othersOpen; }
    void setOthersOpen(bool open);

private:
    QWidget *themeRow(const terminal::TerminalTheme &theme);
    void controllerChanged();

    app::TerminalLook &_look;
    app::OpenVault &_vault;
    std::vector<terminal::TerminalTheme> _builtIn;
    bool _othersOpen = false;
    QString _query;
    QVBoxLayout *_list;
    // What the page shows of the look, so that other changes leave it (and an open menu) be.
    terminal::TerminalFont _shownFont;
    QString _shownTheme, _shownLanguage;
    qsizetype _shownThemeCount = -1;
};

} // namespace workspace
