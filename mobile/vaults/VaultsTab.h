#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/ExtensionPoint.h"
#include "data/vaults/SyncLine.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/PhonePress.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {
class OpenVault;
} // namespace app

namespace mobile {
class PhoneShell;
class PhoneNavigator;
} // namespace mobile

namespace mobile::vaults {

class PhoneDrawer;
class RoundBarButton;

// What the vaults tab, its pages and the drawer work with.
using Services = hosts::ServersHooks::Services;

// The pages other areas lend the vaults tab and the drawer; while a point is unfilled the drawer
// leaves out the entries that lead to it.

// The sections and pages of the phone shell's own areas, over the controller it is made with.
class VaultsPages {
public:
    virtual ~VaultsPages() = default;
    virtual QWidget *keys(Services services) = 0;
    virtual QWidget *commands(Services services) = 0;
    virtual QWidget *tunnels(Services services) = 0;
    virtual QWidget *fingerprints(Services services) = 0;
    virtual QWidget *account(Services services) = 0;
    // The drawer's command history.
    virtual QWidget *commandHistory(Services services) = 0;
    // Pushes the recordings pages onto a navigator.
    virtual void pushRecordings(PhoneNavigator &navigator, Services services) = 0;
};
kit::ExtensionPoint<VaultsPages> &vaultsPages();

// The workgroups section.
class WorkgroupsSection {
public:
    virtual ~WorkgroupsSection() = default;
    virtual QWidget *page(Services services) = 0;
};
kit::ExtensionPoint<WorkgroupsSection> &workgroupsSection();

// The team's page, from the drawer.
class TeamSection {
public:
    virtual ~TeamSection() = default;
    virtual QWidget *page(Services services) = 0;
};
kit::ExtensionPoint<TeamSection> &teamSection();

// Opens the page of sent and received copies over that navigator's page; the drawer lists its
// row only while this is filled and the device is linked to an account.
class SendsPage {
public:
    virtual ~SendsPage() = default;
    virtual void open(PhoneNavigator &navigator, Services services) = 0;
};
kit::ExtensionPoint<SendsPage> &sendsPage();

// What the vaults tab and the drawer of one phone shell share: the section shown, the drawer
// and its sync clock, and where each entry leads.
class PhoneVaults final : public QObject {
    Q_OBJECT

public:
    PhoneVaults(Services controller, PhoneShell &shell);
    // The one of the shell, made on first use.
    static PhoneVaults &of(Services controller, PhoneShell &shell);

    ::vaults::PhoneSection section() const { return _section; }
    // Where the drawer opens from: the shell's tab and whether it shows its first page.
    struct Place {
        int tab = 0;
        bool firstPage = true;
    };
    Place place() const;
    // Whether a section's page is lent (the servers are the tab's own); the drawer lists those.
    static bool sectionShown(::vaults::PhoneSection section);
    // Shows a section the drawer lists; any other is ignored.
    void setSection(::vaults::PhoneSection section);
    PhoneDrawer &drawer() const { return *_drawer; }
    ::vaults::SyncClock &clock() const { return *_clock; }
    Services controller() const { return _controller; }
    app::OpenVault &vault() const { return _controller.get<app::OpenVault>(); }

    // The drawer's entries: each plays the selection haptic and closes the drawer first.
    void goSection(::vaults::PhoneSection section);
    void goTrash();
    void goSends();
    void goTeam();
    void goProfile();
    void goLink(const QString &link);
    void chooseVault(QWidget *context);
    void syncTapped(QWidget *context);
    void openAccount(QWidget *context);

Q_SIGNALS:
    void sectionChanged();

private:
    void followEdge();

    Services _controller;
    PhoneShell &_shell;
    ::vaults::PhoneSection _section = ::vaults::PhoneSection::servers;
    ::vaults::SyncClock *_clock;
    PhoneDrawer *_drawer;
};

// The phone's first tab: the page of the chosen section under the vault bar (the section, the
// scope, the drawer's button, the sync warning, the page's own buttons and, over more than one
// server, "Select"). Keys "vaults-bar", "vaults-menu", "vaults-sync", "vaults-select",
// "vaults-<section>".
class VaultsTab final : public QWidget {
    Q_OBJECT

public:
    VaultsTab(PhoneVaults &vaults, QWidget *parent = nullptr);
    ~VaultsTab() override;
    QWidget *page() const { return _page; }

private:
    void rebuild();
    QWidget *bar(QWidget *trailing);
    // "Select" follows the number of servers in scope without remaking the page under it.
    void followSelect();
    bool selectShown() const;
    // The sync button follows the sync's state in place: a state change (every pass goes
    // syncing, then up to date) must not remake the page under the finger or its filter.
    void followSync();

    PhoneVaults &_vaults;
    // The top servers page's start-selecting action, for "Select"; it outlives every page.
    hosts::ServersMenu _serversMenu;
    QPointer<QWidget> _page;
    QPointer<QWidget> _frame;
    QPointer<QWidget> _select;
    QPointer<RoundBarButton> _sync;
};

class DrawerRow;

// The drawer's content: the scope and sync line, the sections with their counts, the trash,
// the activity pages, the team and the profile. Keys "menu-list", "menu-vault", "menu-sync",
// "menu-<section>", "menu-trash", "menu-<link>", "menu-team", "menu-profile". A sync or a vault
// change brings the rows to their new counts and texts in place; the list is made again only when
// which rows it holds changes, so the row under the finger and the place scrolled to stay.
class VaultDrawer final : public QWidget {
    Q_OBJECT

public:
    explicit VaultDrawer(PhoneVaults &vaults, QWidget *parent = nullptr);

private:
    void refresh();
    // Makes the list with the optional rows of `shape` (history and recordings, sends, team).
    void build(const QVector<bool> &shape);

    PhoneVaults &_vaults;
    QVector<bool> _shape;
    PhonePress *_vaultLine = nullptr;
    PhonePress *_syncLine = nullptr;
    std::vector<std::pair<::vaults::PhoneSection, DrawerRow *>> _sections;
    DrawerRow *_team = nullptr;
    DrawerRow *_connectionLog = nullptr;
    PhonePress *_profile = nullptr;
};

// One row of the drawer: glyph, label, note, count; on the chosen colour when selected.
class DrawerRow final : public PhonePress {
    Q_OBJECT

public:
    DrawerRow(kit::AnyIcon::Source glyph, QString label, bool selected, std::optional<int> count, QString note,
              const QString &key, QWidget *parent = nullptr);
    const QString &label() const { return _label; }
    bool selected() const { return _selected; }
    const std::optional<int> &count() const { return _count; }
    const QString &note() const { return _note; }
    QSize sizeHint() const override { return {260, 44}; }
    // Takes new values in place (a count or the account changed).
    void setShown(QString label, bool selected, std::optional<int> count, QString note);

protected:
    void paintContent(QPainter &painter) override;

private:
    kit::AnyIcon::Source _glyph;
    QString _label;
    bool _selected;
    std::optional<int> _count;
    QString _note;
};

} // namespace mobile::vaults
