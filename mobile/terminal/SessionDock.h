#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"
#include "mobile/terminal/DockColors.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace app {
class SessionTabs;
class TabLayouts;
class TerminalTab;
} // namespace app
namespace terminal {
class TerminalSession;
}

namespace agents {
struct AgentEntry;
}

namespace mobile {

class DockTitle;

// One button of the session dock: a 44-by-44 face with its icon, selected in a tint, and an
// optional badge on its top right corner. With a double-tap action, a second tap within 300 ms
// runs that instead of the tap.
class DockButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Icon { back, speaker, plus, grid };

    DockButton(Icon icon, const QString &label, const QString &key, QWidget *parent = nullptr);
    void setColors(const DockColors &colors);
    void setSelected(bool selected, std::optional<QColor> tint = std::nullopt);
    void setActions(std::function<void()> onTap, std::function<void()> onDoubleTap = {});
    // A count at the top right (above 99 "99+"), highlighted in the accent, or none.
    void setBadge(std::optional<int> count, bool highlight = false, const QString &key = {});
    QSize sizeHint() const override { return {50, 56}; }

    // The time a tap is read at (milliseconds); tests put their own.
    static std::function<qint64()> &now();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tapped();

    Icon _icon;
    DockColors _colors;
    bool _selected = false;
    std::optional<QColor> _tint;
    std::function<void()> _onTap, _onDoubleTap;
    std::optional<qint64> _lastTap;
    QWidget *_badge = nullptr;
    // The press: 0 at rest, 1 fully pressed (the face at 0.97).
    QVariantAnimation *_press = nullptr;
    double _pressed = 0;
};

// The bar along the bottom of the phone terminal page: back, stop typing to all (while panes
// hear typing), the session's title pill with its state and close button (tap for the list of
// sessions), a new session and the overview button (double-tapped: the previous session). A dock
// that starts after another shows that dock's session first and slides to its own.
class SessionDock final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::SessionTabs, app::TabLayouts>;

    struct Inputs {
        app::TerminalTab *tab = nullptr;
        DockColors colors;
        bool overviewOpen = false;
        std::function<void()> onBack; // none when the page is shown inside another screen
        std::function<void()> onNew;
        std::function<void()> onOverview;
        std::function<void()> onTitle;
        std::function<QCoro::Task<bool>(app::TerminalTab *)> confirmClose;
        std::function<void(app::TerminalTab *)> onClose;
        std::function<void()> onPrevious; // none without a previous tab
        int typingCount = 0;
        bool typingProduction = false;
        std::function<void()> onStopTyping;
        // How many agents wait for the user (none: no agents area).
        std::function<int()> waitingAgents;
        // The agent mark after the title: opens the agent's page.
        std::function<void(const ::agents::AgentEntry &)> onAgent;
    };

    static constexpr int kHeight = 56;

    SessionDock(Services services, Inputs inputs, QWidget *parent = nullptr);
    ~SessionDock() override;
    void setInputs(Inputs inputs);
    app::TerminalTab *shown() const { return _shown; }
    double side() const { return _side; }
    bool closing() const { return _closing; }
    // -1 when the new tab stands before the old one in the controller's list, else +1.
    static double sideOf(app::SessionTabs &tabs, const app::TerminalTab *from, const app::TerminalTab *to);
    QSize sizeHint() const override { return {390, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class DockTitle;
    void refresh();
    void show(app::TerminalTab *tab, double side);
    QCoro::Task<void> close();

    Services _services;
    app::Guarded<app::SessionTabs> _tabs;
    Inputs _in;
    app::TerminalTab *_shown = nullptr;
    double _side = 1;
    bool _closing = false;
    DockButton *_back;
    DockButton *_stop;
    DockTitle *_title;
    DockButton *_new;
    DockButton *_overview;
    QPointer<terminal::TerminalSession> _followed;
    QMetaObject::Connection _following;
};

// Shows the list of open sessions ("Sessions") with the shown one marked; choosing another that
// is still open shows it.
QCoro::Task<void> chooseSession(QWidget *context, app::SessionTabs &tabs, app::TerminalTab *shown,
                                std::function<void(app::TerminalTab *)> showSession);

} // namespace mobile
