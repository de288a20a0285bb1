#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/KitText.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace app {
class SessionTabs;
class TerminalPane;
class TerminalTab;
} // namespace app

namespace workspace {

// The sizes every tab strip of the workspace shares, in logical pixels.
struct TabBarSizes {
    static constexpr int height = 38;
    // Room left free at the left end for the window's own buttons.
    static constexpr int windowButtons = 74;
    static constexpr int pill = 28;
    static constexpr int tabMin = 84;
    // From this width on a tab keeps room for its close button; the selected tab's least width.
    static constexpr int tabRoomyX = 130;
    static constexpr int tabRenaming = 200;
    static constexpr int tabMax = 220;
    static constexpr double icon = 14.5;
    static constexpr double font = 12;
};

// What a tab's state colour means.
enum class StateTone { good, warning, danger };

// The state of a tab as every strip shows it: the tone of its colour and its text.
struct TabState {
    StateTone tone = StateTone::warning;
    QString text;
    QColor colour() const;
};

QColor toneColour(StateTone tone);

// A pane whose automatic reconnection is under way: neither given up nor stopped for a reason.
bool paneReconnecting(const app::TerminalPane &pane);

// The state of the tab's focused pane: connected, reconnecting, connecting to the tab's name,
// closed, or failed (closed with an error).
TabState sessionStateOf(const app::SessionTabs &tabs, const app::TerminalTab &tab);

// The news of a tab from the attention of all its panes: waiting for an answer, then new output
// (not for the selected tab); a failed pane counts as none.
std::optional<QString> tabNewsOf(const app::SessionTabs &tabs, const app::TerminalTab &tab, bool selected);

// The tab's name as shown: the stored "Local Terminal" in the user's language.
QString shownTabName(const app::SessionTabs &tabs, const app::TerminalTab &tab);

// The pill of bar entries and tabs: radius 7; raised fill when selected, else the hover fill when
// hovered or filled; a 0.8 line-coloured border only when selected.
void paintPill(QPainter &painter, const QRectF &rect, bool selected, bool hovered, bool filled);
// Labels of the bar: 12 px, semibold when selected, medium otherwise.
QFont labelFont(bool selected);
using kit::textWidth;
QColor labelColour(bool selected);

// A filled circle 7 across in a state colour.
class SessionStateDot final : public QWidget {
public:
    explicit SessionStateDot(StateTone tone, QWidget *parent = nullptr);
    void setTone(StateTone tone);
    StateTone tone() const { return _tone; }
    QSize sizeHint() const override { return {7, 7}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StateTone _tone;
};

// A small borderless icon button of the tab strips (close, retry, side panel): hover fill,
// tooltip, pressed with the primary button.
class TabIconButton final : public QWidget {
    Q_OBJECT
public:
    TabIconButton(kit::AnyIcon::Source icon, double iconSize, QSize size, const QString &tooltip,
                  std::function<void()> onPressed, QWidget *parent = nullptr);
    // The icon's colour (default the secondary text colour) and a fill kept on (an open panel).
    void setTint(std::function<QColor()> tint)
    {
        _tint = std::move(tint);
        update();
    }
    void setHeld(bool held);
    void setIcon(kit::AnyIcon::Source icon)
    {
        _icon = std::move(icon);
        update();
    }
    void click()
    {
        if (_onPressed && isEnabled()) _onPressed();
    }
    bool hovered() const { return _hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    kit::AnyIcon::Source _icon;
    double _iconSize;
    std::function<void()> _onPressed;
    std::function<QColor()> _tint;
    bool _hovered = false;
    bool _held = false;
};

} // namespace workspace
