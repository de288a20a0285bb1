#pragma once

#include "data/vault/AppData.h"
#include "data/vault/ListChoices.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersLayout.h"
#include "mobile/hosts/ServersTexts.h"

#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QTimer;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
} // namespace app

namespace mobile {
class LargePage;
}
namespace mobile::vaults {
class VaultCard;
}

namespace mobile::hosts {

class CardSections;
class LiftedRow;
using vaults::VaultCard;

// The holder the phone vaults tab keeps for its "Select" button: the top servers page puts its
// start-selecting action here while it lives.
struct ServersMenu {
    std::function<void()> action;
    const void *owner = nullptr;
};

// The phone servers page: the hosts and groups of the vault scope by section, one page per group
// level. It filters by text and tags, opens hosts, quick-connects to a typed address, enters
// group pages, selects hosts for bulk actions and moves hosts into groups by menu or by dragging.
// It copies no vault item: every rebuild reads the model afresh.
class ServersPage final : public QWidget {
    Q_OBJECT

public:
    ServersPage(ServersHooks::Services services, ServersMenu *menu = nullptr,
                std::optional<QString> groupId = std::nullopt, QWidget *parent = nullptr);
    ~ServersPage() override;

    const std::optional<QString> &groupId() const { return _groupId; }
    const ServersTexts &texts() const { return _texts; }

    // State, as the menus and the selection bar change it.
    const QString &query() const { return _query; }
    const QSet<QString> &tagFilter() const { return _tagFilter; }
    bool selecting() const { return _selecting; }
    const QSet<QString> &selected() const { return _selected; }
    const std::optional<QString> &flashedId() const { return _flashedId; }
    bool closing() const { return _closing; }
    QLineEdit *searchField() const { return _search; }
    QScrollArea *scrollArea() const;

    void startSelecting();
    // Follows the vault now instead of at the next turn of the event loop.
    void rebuildNow();

    // The scroll step of a drag at a pointer height, in points per tick (negative: up).
    static double scrollSpeed(double y, double top, double bottomEdge);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a card shows: a host's or a group's.
    struct Card {
        std::shared_ptr<vault::Host> host;
        std::shared_ptr<vault::HostGroup> group;
        bool compact = false;
        bool selecting = false;
        bool writable = false;
        QString title;
        QString subtitle;
        vault::Environment environment = vault::Environment::none;
        // Whether the environment differs from the page's, and so is shown.
        bool showEnvironment = false;
        // A host's.
        std::optional<QString> groupTag;
        bool telnet = false;
        bool serial = false;
        bool mosh = false;
        // 0: no pane, 1: a connected one, 2: a reconnecting one.
        int link = 0;
        QString last;
        bool picked = false;
        bool flashed = false;
        bool operator==(const Card &) const = default;
    };

    // --- the page (ServersPage.cpp) ---
    void scheduleRebuild();
    // Brings the rows above the cards and the cards to the vault, the filter and the selection.
    void refresh();
    ServersFilter filter() const;
    bool filtering() const { return filter().filtering(); }
    void buildHead();
    QWidget *groupBar();
    void addEmpty(QVBoxLayout *rows, int which);
    void showCards(const ServersParts &parts, bool tiles);
    void enter(const QString &groupId);
    void close();
    void connectHost(std::shared_ptr<vault::Host> host);
    bool stillShown() const;
    vault::Environment pageEnvironment() const;
    int columns() const;

    // --- the items and dragging (ServerItems.cpp) ---
    Card hostShown(const std::shared_ptr<vault::Host> &host, bool tiles) const;
    Card groupShown(const std::shared_ptr<vault::HostGroup> &group, bool tiles) const;
    QWidget *server(const Card &card);
    VaultCard *serverCard(const Card &card);
    QWidget *groupItem(const Card &card);
    bool accepts(const vault::HostGroup &group, const vault::Host &host) const;
    void dragStarted(const std::shared_ptr<vault::Host> &host, VaultCard *card, QPoint global);
    void dragUpdated(QPoint global);
    void dragFinished(QPoint global);
    void scrollTick();
    void markTargets(std::optional<QPoint> hover);

    // --- the menus (ServersMenus.cpp) ---
    QCoro::Task<void> hostMenu(std::shared_ptr<vault::Host> host);
    QCoro::Task<void> groupMenu(std::shared_ptr<vault::HostGroup> group);
    QCoro::Task<void> groupPageMenu(std::shared_ptr<vault::HostGroup> group);
    QCoro::Task<void> deleteHost(std::shared_ptr<vault::Host> host);

    // --- selection and moving (ServersMoves.cpp) ---
    QWidget *selectionBar();
    QWidget *tagRow(const QStringList &tags);
    QCoro::Task<void> connectMany(vault::ItemList<vault::Host> hosts);
    QCoro::Task<void> moveMany(vault::ItemList<vault::Host> hosts);
    QCoro::Task<void> chooseGroup(std::shared_ptr<vault::Host> host);
    QCoro::Task<void> moveToNewGroup(std::shared_ptr<vault::Host> host);
    void move(const std::shared_ptr<vault::Host> &host, const std::optional<QString> &groupId,
              std::shared_ptr<vault::HostGroup> created = nullptr);
    void flash(const vault::Host &host);
    void duplicate(const std::shared_ptr<vault::Host> &host);
    void quickConnect();
    vault::ItemList<vault::Host> pickedHosts() const;

    // --- adding and importing (ServersAdd.cpp) ---
    QCoro::Task<void> add();
    QCoro::Task<void> newGroupIn(std::shared_ptr<vault::HostGroup> group);
    std::shared_ptr<vault::HostGroup> targetGroup() const;
    QCoro::Task<void> cloudChoice(std::shared_ptr<vault::HostGroup> group, QString value);
    QCoro::Task<void> listOptions();

    // What the page hands to its group pages and to the hooks; its own code reads the aspects below.
    const ServersHooks::Services _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    app::Openers &_openers;
    ServersMenu *_menu;
    std::optional<QString> _groupId;
    ServersTexts _texts;

    QString _query;
    QSet<QString> _tagFilter;
    bool _closing = false;
    bool _selecting = false;
    QSet<QString> _selected;
    std::shared_ptr<vault::Host> _dragged;
    std::optional<int> _dragAnchorX;
    std::optional<QPoint> _dragFirst;
    std::optional<QPoint> _dragLast;
    double _dragTravel = 0;
    QTimer *_scrollTimer = nullptr;
    std::optional<QString> _flashedId;
    int _flashTimer = 0;

    LargePage *_page = nullptr;
    QLineEdit *_search = nullptr;
    QWidget *_searchRow = nullptr;
    QWidget *_addButton = nullptr;
    QWidget *_doneButton = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyRows = nullptr;
    // The rows above the cards (tags, selection, quick connect, the empty view), made again on
    // each refresh, and the cards.
    QWidget *_head = nullptr;
    CardSections *_cards = nullptr;
    QWidget *_selectionSpace = nullptr;
    QWidget *_bar = nullptr;
    QPointer<QWidget> _groupTitle;
    QPointer<LiftedRow> _lifted;
    QPointer<VaultCard> _liftedCard;
    std::vector<std::pair<QPointer<VaultCard>, std::shared_ptr<vault::HostGroup>>> _targets;
    bool _rebuildScheduled = false;
    bool _alive = true;
    int _columns = 2;
    std::shared_ptr<bool> _life = std::make_shared<bool>(true);
};

} // namespace mobile::hosts
