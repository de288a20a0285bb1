#pragma once

#include "app/sessions/Uses.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QStackedWidget;

namespace app {
class OpenVault;
class SessionTabs;
class TerminalLook;
class TerminalTab;
} // namespace app

namespace tablet {
class SplitPane;
}

namespace mobile {

class PhoneNavigator;
class PhonePrefs;

// The phone frame's home once a vault is open: three tabs (Vaults, Connections, Profile), each
// with a page navigator of its own, and on a wide screen a split layout with the tab column on
// the left and the active session (or a browsing session's files) on the right.
//
// The pages come from their own subsystems through Pages; a tab whose subsystem gives no page is
// left off the tab bar, and the split detail shows its note while no session's page is given. While the
// shell lives its split pane is the process-wide tablet::SplitPane::current(), its phone
// preferences are loaded and written, and it shows the sync service's sign-in and new-device
// notices.
class PhoneShell final : public QWidget {
    Q_OBJECT

public:
    enum Tab { vaultsTab = 0, connectionsTab = 1, profileTab = 2 };

    struct Pages {
        // The first page of each tab.
        std::function<QWidget *(PhoneShell &)> vaults, connections, profile;
        // The page of a session: embedded in the split detail, or a page of its own.
        std::function<QWidget *(app::TerminalTab *, bool embedded)> terminal;
        // The files of a browsing session at a path, beside the terminal.
        std::function<QWidget *(QObject *session, const QString &path)> folder;
        // The account page, pushed by the sign-in notice.
        std::function<QWidget *()> account;
        // Told when the split layout begins (true) or ends (false), after the split flag changed;
        // when set, the terminal's own page moves in and out of the split detail through it
        // instead of the shown tab's navigator.
        std::function<void(bool split)> splitChanged;
        // What stands around the tab area (the tabs' pages, above the tab bar); none: the tabs alone.
        std::function<QWidget *(QWidget *tabs)> wrapTabs;
    };

    static constexpr int kTabBarHeight = 50;
    static constexpr double kMinDetail = 440;

    // The vault's sync and language, the tabs it lists and shows, the look its preferences set.
    using Services = app::Uses<app::OpenVault, app::SessionTabs, app::TerminalLook>;

    explicit PhoneShell(Services services, Pages pages = {}, QWidget *parent = nullptr);
    ~PhoneShell() override;

    tablet::SplitPane &splitPane() const { return *_split; }
    PhonePrefs &prefs() const { return *_prefs; }

    int currentTab() const { return _tab; }
    // Shows the tab, back at its first page; a follow-up runs with its navigator afterwards.
    void goTab(int index, std::function<void(PhoneNavigator &)> then = {});
    PhoneNavigator *navigator(int tab) const { return _navigators.at(size_t(tab)); }
    bool atRoot(int tab) const;
    QWidget *tabButton(int tab) const { return _buttons.at(size_t(tab)); }
    QWidget *column() const { return _column; }
    QWidget *detail() const { return _detail; }
    bool columnHidden() const { return _columnHidden; }

    // The screen as the frame reports it: handset or not, the safe-area padding, the height of
    // the on-screen keyboard and whether the session's pane holds the keyboard focus.
    void setHandset(bool handset);
    void setSafeArea(QMarginsF padding);
    void setKeyboard(double height, bool terminalFocused);

Q_SIGNALS:
    void tabChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *firstPage(int tab);
    void follow();
    void move();
    void place();
    void rebuildDetail();
    void syncChanged();
    void signInNotice();
    void enrolNotice();
    void startedOverNotice();

    app::OpenVault &_vault;
    app::SessionTabs &_sessionTabs;
    Pages _pages;
    tablet::SplitPane *_split;
    PhonePrefs *_prefs;
    int _tab = 0;
    std::array<PhoneNavigator *, 3> _navigators{};
    std::array<QWidget *, 3> _buttons{};
    QWidget *_column;
    QWidget *_tabs;
    QStackedWidget *_stack;
    QWidget *_bar;
    QWidget *_separator;
    QWidget *_detail;
    QPointer<QWidget> _detailChild;
    const void *_detailFor = nullptr;
    bool _handset = false;
    // A new device's approval sheet is open: the next waits for it.
    bool _sheetOpen = false;
    bool _startedOverShown = false;
    QMarginsF _safe;
    double _keyboard = 0;
    bool _typing = false;
    bool _want = false;
    bool _moveScheduled = false;
    bool _columnHidden = false;
};

} // namespace mobile
