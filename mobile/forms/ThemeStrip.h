#pragma once

#include "app/sessions/Uses.h"
#include "terminal/TerminalTheme.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app

namespace mobile::forms {

// The strip of terminal theme cards under the theme row of the phone host and group forms: the
// card that follows the groups (or the app), up to seven themes (eight when the chosen one is
// further down the list and is brought to the front) and "All themes", which opens the picker.
class ThemeStrip final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::OpenVault, app::TerminalLook>;

    ThemeStrip(Services app, std::optional<QString> themeName, std::optional<QString> inheritedName,
               std::function<void(std::optional<QString>)> onPick, std::function<void()> onAll,
               const QString &keyPrefix, QWidget *parent = nullptr);

    // The first seven themes, with the chosen one put in front when it is further down.
    static std::vector<terminal::TerminalTheme> shown(const std::vector<terminal::TerminalTheme> &themes,
                                                      const std::optional<QString> &chosen);
    // A name as a card shows it: without the built-in themes' "Quorvane " prefix.
    static QString cardName(const QString &name);

    QSize sizeHint() const override { return {390, 96}; }
};

} // namespace mobile::forms
