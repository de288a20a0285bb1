#pragma once

// The phone sheets of the team pages and what they share: the two roles a person can be given,
// the option page pushed on the sheet's own navigator, and the sheet page that keeps its
// fingerprint comparison while the rest of it is redrawn. Each sheet answers on its own and
// closes the sheet it lies in.

#include "core_api/wire/records/TeamRecords.h"
#include "data/vault/VaultRef.h"
#include "data/vault/VaultTransfer.h"

#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace app {
class OpenVault;
}
namespace keys {
class FingerprintAsk;
}
namespace vault {
class AppData;
}

namespace teams {

class TeamService;
class TeamTexts;

// "Editor" as "Can edit", then "Member" as "Can view"; the owner's role is never offered.
std::vector<std::pair<QString, QString>> phoneRoles(const TeamTexts &texts);
// Pushes an option page with the options (value and label), the current value checked and the
// back label "Back" on the nearest navigator; a pick calls `choose` with its value.
void pushOptions(QWidget *context, std::function<void(const QString &)> choose,
                 const std::vector<std::pair<QString, QString>> &options, const QString &title, const QString &current,
                 const QString &language);

// Opens the page in a sheet over the context's window and waits until the sheet closes.
QCoro::Task<void> openTeamSheet(QWidget *context, QWidget *page);
// Closes the sheet the widget lies in.
void closeTeamSheet(QWidget *inside);

// A sheet page redrawn from its state: the bar and the sections come from build(); the widgets
// given to keep() survive the redraw (a comparison keeps what was typed).
class TeamSheetPage : public QWidget {
    Q_OBJECT

public:
    explicit TeamSheetPage(QWidget *parent = nullptr);
    void redraw();

protected:
    virtual std::vector<QWidget *> build() = 0;
    // The kept widget, ready to be placed again.
    QWidget *keep(QWidget *widget);

private:
    QVBoxLayout *_column;
    std::vector<QPointer<QWidget>> _kept;
    bool _queued = false;
};

class AddMemberSheet final : public TeamSheetPage {
    Q_OBJECT

public:
    AddMemberSheet(TeamService &service, vault::VaultRef vault, std::vector<wire::TeamMemberItem> candidates,
                   QString language, QWidget *parent = nullptr);
    void choose(const QString &userId);
    void setRole(const QString &role);
    QCoro::Task<void> submit();
    bool confirmable() const { return _fingerprint && _matched && !_busy; }
    keys::FingerprintAsk *ask() const;
    const std::optional<QString> &error() const { return _error; }
    const QString &user() const { return _user; }

protected:
    std::vector<QWidget *> build() override;

private:
    QCoro::Task<void> loadPrint();
    QString emailOf(const QString &userId) const;

    QPointer<TeamService> _service;
    vault::VaultRef _vault;
    std::vector<wire::TeamMemberItem> _candidates;
    QString _language;
    QString _user;
    QString _role = QStringLiteral("Editor");
    std::optional<QString> _fingerprint;
    bool _matched = false;
    bool _busy = false;
    std::optional<QString> _error;
    QPointer<keys::FingerprintAsk> _ask;
};

// "Add servers to the Team vault" on the phone: a check row per top-level group and ungrouped
// server of the personal vault; Next closes the sheet and hands on what was ticked.
class AddServersSheet final : public TeamSheetPage {
    Q_OBJECT

public:
    AddServersSheet(app::OpenVault &vault, std::function<void(vault::TransferSelection)> next,
                    QWidget *parent = nullptr);
    void flip(const QString &key);
    bool nextable() const { return !_hosts.isEmpty() || !_groups.isEmpty(); }

protected:
    std::vector<QWidget *> build() override;

private:
    app::OpenVault &_vault;
    std::function<void(vault::TransferSelection)> _next;
    QSet<QString> _hosts;
    QSet<QString> _groups;
};

QCoro::Task<void> showAddServersSheet(QWidget *context, app::OpenVault &vault,
                                      std::function<void(QWidget *context, vault::TransferSelection)> next);

QCoro::Task<void> showAddMemberSheet(QWidget *context, TeamService &service, vault::VaultRef vault,
                                     std::vector<wire::TeamMemberItem> candidates, QString language);

} // namespace teams
