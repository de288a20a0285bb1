#pragma once

#include "app/sessions/Uses.h"
#include "mobile/kit/PhonePress.h"
#include "terminal/TerminalTheme.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app

namespace mobile {

// The minus and plus buttons of the text size row ("size-minus", "size-plus"), always enabled:
// the controller keeps the size within its bounds.
class SizeStepper final : public QWidget {
    Q_OBJECT
public:
    SizeStepper(const QString &language, std::function<void()> onSmaller, std::function<void()> onLarger,
                QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One theme of the settings strip ("theme-strip-" and the name): a miniature of the theme and
// its name under it, without the built-in themes' "Quorvane " prefix.
class ThemeChip final : public PhonePress {
    Q_OBJECT
public:
    ThemeChip(terminal::TerminalTheme theme, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);
    bool selected() const { return _selected; }
    static QString shownName(const QString &name);

protected:
    void paintContent(QPainter &painter) override;

private:
    terminal::TerminalTheme _theme;
    bool _selected;
};

// The settings' horizontal strip of theme chips: the current theme, the user's own, then the
// product's built-in ones; a tap makes that the terminal theme of every pane.
class SettingsThemeStrip final : public QWidget {
    Q_OBJECT
public:
    // custom: the open vault's own themes, in the vault's order.
    SettingsThemeStrip(app::TerminalLook &look, const std::vector<terminal::TerminalTheme> &custom,
                       QWidget *parent = nullptr);
    // The current theme first, then each custom theme and each theme of all whose name begins with
    // "Quorvane ", once by name, eight at most.
    static std::vector<terminal::TerminalTheme> shown(const terminal::TerminalTheme &current,
                                                      const std::vector<terminal::TerminalTheme> &custom,
                                                      const std::vector<terminal::TerminalTheme> &all);
};

// The page that lists the terminal font families this machine draws, each in its own face, with
// a sample in the current theme above; a tap sets the family for every pane and the page stays.
class FontPicker final : public QWidget {
    Q_OBJECT
public:
    using Services = app::Uses<app::OpenVault, app::TerminalLook>;
    explicit FontPicker(Services services, QWidget *parent = nullptr);

private:
    void rebuild();

    Services _services;
    QWidget *_body = nullptr;
};

} // namespace mobile
