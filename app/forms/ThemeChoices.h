#pragma once

#include <QString>
#include <QWidget>

#include <QColor>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace app {
class TerminalLook;
}
namespace kit {
class Choice;
}
namespace vault {
class AppData;
class Snippet;
} // namespace vault

namespace forms {

using TextChanged = std::function<void(std::optional<QString>)>;

// The theme drop-down ("theme-choice"): follow (the group's theme, else the app's), every theme
// the terminal look lists, and an own theme that no longer exists, by name. A pick is passed on,
// then every open pane takes the theme that now applies to it.
kit::Choice *themeChoice(const QString &language, app::TerminalLook &look, const std::optional<QString> &inherited,
                         TextChanged onChanged, const std::optional<QString> &value);

// The start-up drop-down ("startup-choice"): follow (the group's snippet, else none), then the
// snippets of the item's vault in the data's order, by label, else script.
kit::Choice *startupChoice(const QString &language, const vault::AppData &data,
                           const std::shared_ptr<vault::Snippet> &inherited, TextChanged onChanged,
                           const std::optional<QString> &value, const std::optional<QString> &vaultId);

// Small previews of the first themes, one click to pick: the follow card drawn in the theme the
// item would follow, then the first `count` themes (an own theme beyond them put in front).
class ThemeCards final : public QWidget {
    Q_OBJECT

public:
    ThemeCards(const QString &language, app::TerminalLook &look, std::optional<QString> value,
               std::optional<QString> inherited, TextChanged onChanged, const QString &keyPrefix, int count = 5,
               QWidget *parent = nullptr);
};

// One card: a 64 by 40 tile in the theme's background with "$ ls" and six palette bars.
class ThemeCard final : public QWidget {
    Q_OBJECT

public:
    ThemeCard(QColor background, QColor foreground, std::array<QColor, 6> bars, bool selected,
              std::function<void()> onClick, QWidget *parent = nullptr);
    bool selected() const { return _selected; }
    QColor background() const { return _background; }
    QSize sizeHint() const override { return {64, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor _background, _foreground;
    std::array<QColor, 6> _bars;
    bool _selected;
    std::function<void()> _onClick;
};

} // namespace forms
