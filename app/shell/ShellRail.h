#pragma once

#include "app/shell/ProfileMenu.h"
#include "app/shell/ShellSeams.h"

#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vaults {
class SyncClock;
}

namespace shell {

// The openers of other areas that the rail and its menu lead to. Unset, the sends item and the
// feedback entry are not listed, and conflicts and a started-over account lead to the account
// settings.
struct RailHooks {
    using Opener = std::function<void(QWidget *context, app::OpenVault &vault)>;
    Opener sends;
    Opener conflicts;
    Opener startedOver;
    Opener feedback;
    Opener signOut;
    // The team's count for the profile's dot (people waiting and invitations to the user), and a
    // way to hear when it may have changed; both the teams area's.
    std::function<int(app::OpenVault &vault)> teamAttention;
    std::function<void(QObject *context, app::OpenVault &vault, std::function<void()> changed)> watchTeam;
};
RailHooks &railHooks();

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

    // Rebuilds the list and the profile block from the tabs, the model and sync.
    void rebuild();
    // Shows the profile menu above the profile row.
    QMenu *openProfileMenu();
    QMenu *profileMenu() const { return _menu; }
    // The moment the sync service last became up to date while the rail was shown.
    const std::optional<QDateTime> &syncedAt() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildList();
    void buildProfile();
    void choose(ProfileMenuEntry::Kind kind);
    void fixSync();
    QString syncLine() const;
    void watchPresses(QWidget *widget);

    CommandServices _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    QVBoxLayout *_list;
    QVBoxLayout *_profile;
    QPointer<QWidget> _profileRow;
    QPointer<QMenu> _menu;
    vaults::SyncClock *_syncClock;
    int _tunnelsShown = 0;
};

} // namespace shell
