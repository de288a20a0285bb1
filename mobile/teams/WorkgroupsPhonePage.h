#pragma once

// The phone's saved workgroups: one card each (its servers, panes and tabs, the connected dot
// while it is open), a tap opens it, a long press offers open, rename and delete, a swipe deletes,
// and the add button picks servers to open together. The server picker is a sheet that chooses
// several hosts with a search. Opened by the phone vaults tab.

#include "mobile/hosts/ServersHooks.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace teams {
class WorkgroupService;
}
namespace vault {
class AppData;
class Host;
class Workgroup;
} // namespace vault

namespace mobile {
class LargePage;
}
namespace mobile::hosts {
class CardSections;
}

namespace mobile::teams {

using Services = hosts::ServersHooks::Services;

class WorkgroupsPhonePage final : public QWidget {
    Q_OBJECT

public:
    WorkgroupsPhonePage(Services services, ::teams::WorkgroupService &service, QWidget *parent = nullptr);
    ~WorkgroupsPhonePage() override;

    void setQuery(const QString &query);
    QCoro::Task<void> newWorkgroup();
    QCoro::Task<void> menu(std::shared_ptr<vault::Workgroup> workgroup);
    QCoro::Task<void> rename(std::shared_ptr<vault::Workgroup> workgroup);
    QCoro::Task<void> remove(std::shared_ptr<vault::Workgroup> workgroup);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // What a card shows.
    struct Card;
    // What the page shows besides the cards.
    enum class State { none, empty, noMatch, cards };

    // Brings the cards to the vault, the open workgroups and the search: only the cards that
    // differ change.
    void refresh();
    void scheduleRebuild();
    void showState(State state);
    Card shownCard(const std::shared_ptr<vault::Workgroup> &workgroup, bool compact) const;
    QWidget *card(const Card &card);
    QCoro::Task<void> listOptions();

    Services _services;
    QPointer<::teams::WorkgroupService> _service;
    QString _query;
    QVBoxLayout *_body = nullptr;
    hosts::CardSections *_cards = nullptr;
    QWidget *_stateView = nullptr;
    State _state = State::none;
    LargePage *_page = nullptr;
    QWidget *_searchRow = nullptr;
    bool _scheduled = false;
    int _columns = 0;
};

// Shows the open workgroup's first tab, else reopens it after the production question.
QCoro::Task<void> openWorkgroupPhone(QWidget *context, Services services, ::teams::WorkgroupService &service,
                                     std::shared_ptr<vault::Workgroup> workgroup);
// The phone's save of a tab as a workgroup (its own label, else a name asked for), written at once.
QCoro::Task<bool> saveWorkgroupPhone(QWidget *context, ::teams::WorkgroupService &service, app::TerminalTab *tab);
// Whether the phone terminal offers that save: a tab of two or more panes without a workgroup,
// or one whose workgroup was never saved or changed since.
bool offersSavingPhone(::teams::WorkgroupService &service, const app::TerminalTab &tab);

// The server picker sheet: the chosen hosts in the vault's host order, none when cancelled.
using PickLabel = std::function<QString(int count)>;
QCoro::Task<std::optional<std::vector<std::shared_ptr<vault::Host>>>>
pickServersPhone(QWidget *context, app::OpenVault &vault, PickLabel label, QString title, bool sshOnly = false);

// The hosts the picker offers for a query: live hosts with an address (SSH hosts only when
// asked), matching the lower-cased query in their title, address and tags, sorted by title.
std::vector<std::shared_ptr<vault::Host>> pickCandidates(const vault::AppData &data, const QString &query,
                                                         bool sshOnly);

// The page the phone vaults tab shows for workgroups.
QWidget *makeWorkgroupsPhonePage(Services services);

} // namespace mobile::teams
