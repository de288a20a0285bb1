#pragma once

// The details of one team vault under the desktop team page's vault table: who is in it and with
// which permission, and for the team's owner the changes (permission, add, remove, delete a
// shared vault). Controls are disabled while a change runs; the last failure stays shown until
// a later change works. The page keeps one panel while the same vault with the same item count
// stays selected and hands it each new overview; the members are rows of a model, so a change
// makes new rows only for the people it touched.

#include "app/kit/RowsModel.h"
#include "core_api/wire/records/TeamRecords.h"
#include "data/vault/VaultRef.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace teams {

class TeamService;
class VaultDetailsModel;

class VaultDetails final : public QWidget {
    Q_OBJECT

public:
    VaultDetails(TeamService &service, app::OpenVault &vault, vault::VaultRef ref,
                 std::optional<wire::TeamOverview> overview, QWidget *parent = nullptr);
    ~VaultDetails() override;

    void setOverview(std::optional<wire::TeamOverview> overview);
    VaultDetailsModel &model() const { return *_model; }

    QCoro::Task<void> removeMember(wire::VaultMemberItem member);
    QCoro::Task<void> deleteVault();
    QCoro::Task<void> addMember();

    // What a member's row shows.
    struct MemberLine {
        QString user;
        QString email;
        QString key;
        QString role;
        bool choosable = false;
        bool removable = false;
        bool operator==(const MemberLine &) const = default;
    };

private:
    // Brings the parts shown to the model and the overview.
    void fill();
    QWidget *memberRow(const MemberLine &line);
    bool manages() const;
    QString language() const;
    QCoro::Task<bool> verifyKey(QString userId);

    QPointer<TeamService> _service;
    app::OpenVault &_vault;
    vault::VaultRef _ref;
    std::optional<wire::TeamOverview> _overview;
    VaultDetailsModel *_model;
    bool _queued = false;
    QWidget *_actions = nullptr;
    QWidget *_teamNote = nullptr;
    QWidget *_ownerNote = nullptr;
    QWidget *_error = nullptr;
    QWidget *_loading = nullptr;
    QWidget *_members = nullptr;
    QWidget *_unverified = nullptr;
    kit::RowsModel _rows;
};

} // namespace teams
