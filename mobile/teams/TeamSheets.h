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
#include <map>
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
namespace mobile {
class SheetList;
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
    // The last failure of a change, shown in the sheet.
    const std::optional<QString> &error() const { return _error; }
    // A change runs: the sheet's controls wait.
    bool busy() const { return _busy; }

protected:
    virtual std::vector<QWidget *> build() = 0;
    // The kept widget, ready to be placed again.
    QWidget *keep(QWidget *widget);
    // Scrolls the sheet's list so that the widget shows.
    void bringIntoView(QWidget *widget);
    // A change starts: the controls wait and the last error goes (the caller redraws).
    void startChange();
    // The change's answer. None: the success feel, the sheet closes, false. A text: the controls
    // come back and the text is shown with the error feel, unless it is empty (the user turned
    // back), true (the caller redraws).
    bool changeFailed(const std::optional<QString> &problem);

    bool _busy = false;
    std::optional<QString> _error;

private:
    QVBoxLayout *_column;
    QPointer<mobile::SheetList> _list;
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

// "Invite": an e-mail and a permission; the invitation goes through the team actions.
class InviteSheet final : public TeamSheetPage {
    Q_OBJECT

public:
    InviteSheet(TeamService &service, QString language, QWidget *parent = nullptr);
    QCoro::Task<void> send();
    void setRole(const QString &role);

protected:
    std::vector<QWidget *> build() override;

private:
    QPointer<TeamService> _service;
    QString _language;
    QString _email;
    QString _role = QStringLiteral("Editor");
    QPointer<QWidget> _emailRow;
};

// "Grant access": the comparison of the member's groups, the permissions, the vault password
// unless it was proved lately.
class GrantSheet final : public TeamSheetPage {
    Q_OBJECT

public:
    GrantSheet(TeamService &service, const vault::AppData &data, wire::TeamMemberItem member, QString language,
               QWidget *parent = nullptr);
    QCoro::Task<void> submit();
    void sayDifferent();
    void setRole(const QString &role);
    void setVaultRole(const QString &vaultId, const QString &role);
    bool confirmable() const;
    keys::FingerprintAsk *ask() const;

protected:
    std::vector<QWidget *> build() override;

private:
    QCoro::Task<void> loadFingerprint();

    QPointer<TeamService> _service;
    wire::TeamMemberItem _member;
    QString _language;
    std::vector<vault::VaultRef> _others;
    std::optional<QString> _fingerprint;
    bool _matched = false;
    bool _different = false;
    QString _role = QStringLiteral("Editor");
    std::map<QString, QString> _vaultRoles;
    QString _password;
    QPointer<keys::FingerprintAsk> _ask;
    QPointer<QWidget> _passwordRow;
    // The password row was brought into view once the groups matched.
    bool _passwordShown = false;
};

// "Make owner": the vault password, then the offer; a person whose key the core wants verified
// first is checked in the verification sheet.
class HandOverSheet final : public TeamSheetPage {
    Q_OBJECT

public:
    HandOverSheet(TeamService &service, wire::TeamMemberItem member, QString language, QWidget *parent = nullptr);
    QCoro::Task<void> send();
    bool sendable() const { return !_password.isEmpty() && !_busy; }

protected:
    std::vector<QWidget *> build() override;

private:
    QPointer<TeamService> _service;
    wire::TeamMemberItem _member;
    QString _language;
    QString _password;
    QPointer<QWidget> _passwordRow;
};

// "Verify": the comparison of a person's groups; the key is recorded as verified on this device.
class VerifyKeySheet final : public TeamSheetPage {
    Q_OBJECT

public:
    VerifyKeySheet(QString userId, QString name, QString language, std::function<void(bool)> done,
                   QWidget *parent = nullptr);
    QCoro::Task<void> submit();
    void sayDifferent();
    bool confirmable() const { return _fingerprint && _matched && !_different && !_busy; }
    keys::FingerprintAsk *ask() const;

protected:
    std::vector<QWidget *> build() override;

private:
    QCoro::Task<void> load();

    QString _userId;
    QString _name;
    QString _language;
    std::function<void(bool)> _done;
    std::optional<QString> _fingerprint;
    bool _matched = false;
    bool _different = false;
    QPointer<keys::FingerprintAsk> _ask;
};

QCoro::Task<void> showInviteSheet(QWidget *context, TeamService &service, QString language);
QCoro::Task<void> showGrantSheet(QWidget *context, TeamService &service, const vault::AppData &data,
                                 wire::TeamMemberItem member, QString language);
QCoro::Task<void> showHandOverSheet(QWidget *context, TeamService &service, wire::TeamMemberItem member,
                                    QString language);
// True when the key was recorded as verified; a sheet closed otherwise counts as false.
QCoro::Task<bool> showVerifyKeySheet(QWidget *context, QString userId, QString name, QString language);
// "Key changed" on the phone: true when the user accepts the member's new key.
QCoro::Task<bool> confirmChangedMemberKeyPhone(QWidget *context, QString name, QString language);

QCoro::Task<void> showAddMemberSheet(QWidget *context, TeamService &service, vault::VaultRef vault,
                                     std::vector<wire::TeamMemberItem> candidates, QString language);

} // namespace teams
