#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/shell/ProfileMenu.h"
#include "app/shell/seams/ShellSeams.h"

#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace app {
enum class VaultSection;
}
namespace vaults {
class SyncClock;
}

namespace shell {

class ProfileRowView;
class RailRowView;

// A page or flow of another area that the rail and its menu lead to. While its point is unfilled,
// the sends item and the feedback entry are not listed, and conflicts and a started-over account
// lead to the account settings.
class RailOpener {
public:
    virtual ~RailOpener() = default;
    virtual void open(QWidget *context, app::OpenVault &vault) = 0;
};
// An opener made of a function, for the joins.
template<class Open> class RailOpenerOf final : public RailOpener {
public:
    explicit RailOpenerOf(Open open) : _open(std::move(open)) { }
    void open(QWidget *context, app::OpenVault &vault) override { _open(context, vault); }

private:
    Open _open;
};
template<class Open> std::unique_ptr<RailOpener> railOpener(Open open)
{
    return std::make_unique<RailOpenerOf<Open>>(std::move(open));
}
// The copies sent to the user (sending), the sync conflicts (vaults), an account whose server
// started over (enrolment), the feedback dialog (diagnostics), signing out (account).
kit::ExtensionPoint<RailOpener> &railSends();
kit::ExtensionPoint<RailOpener> &railConflicts();
kit::ExtensionPoint<RailOpener> &railStartedOver();
kit::ExtensionPoint<RailOpener> &railFeedback();
kit::ExtensionPoint<RailOpener> &railSignOut();

// The team's count for the profile's dot (people waiting and invitations to the user), and a way
// to hear when it may have changed: the teams area's.
class TeamAttention {
public:
    virtual ~TeamAttention() = default;
    virtual int count(app::OpenVault &vault) = 0;
    virtual void watch(QObject *context, app::OpenVault &vault, std::function<void()> changed) = 0;
};
kit::ExtensionPoint<TeamAttention> &teamAttention();

// The left-hand navigation column of the shell while a vault section is in front: a search box
// that opens the command palette, the vault sections and activity pages with their counts, and
// the profile block (who is signed in, how sync is doing, the profile menu). Rows carry stable
// keys: "rail-search", "rail-servers" … "rail-trash", "rail-commandHistory", "rail-profile".
class ShellRail final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 236;

    // The palette and the settings it opens take the services they work with.
    explicit ShellRail(CommandServices services, QWidget *parent = nullptr);

    // Shows the tabs', the model's and sync's state in the list and the profile block, in the
    // rows that are there.
    void refresh();
    // Shows the profile menu above the profile row.
    QMenu *openProfileMenu();
    QMenu *profileMenu() const { return _menu; }
    // The moment the sync service last became up to date while the rail was shown.
    const std::optional<QDateTime> &syncedAt() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A list row: its text key, its section, the painted view and the pressable box around it.
    struct RailItem {
        QString key;
        app::VaultSection section;
        RailRowView *view;
        QWidget *box;
    };

    void makeList();
    void showList();
    void showProfile();
    void dropRow(QPointer<QWidget> &row);
    void choose(ProfileMenuEntry::Kind kind);
    void fixSync();
    QString syncLine() const;
    void watchPresses(QWidget *widget);

    CommandServices _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    QVBoxLayout *_list;
    QVBoxLayout *_profile;
    std::vector<RailItem> _rows;
    QPointer<QWidget> _sendsRow;
    QPointer<QWidget> _syncRow;
    RailRowView *_syncView = nullptr; // inside _syncRow
    // What the sync row was made for (alert or offline, with conflicts or not); empty without one.
    QString _syncRowShows;
    QPointer<QWidget> _profileRow;
    ProfileRowView *_profileView = nullptr;
    QPointer<QMenu> _menu;
    vaults::SyncClock *_syncClock;
    int _tunnelsShown = 0;
};

} // namespace shell
