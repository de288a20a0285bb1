#pragma once

// The phone page of one team vault, pushed from the phone team page: who is in it with which
// permission and, for the team's owner, a menu per person (permission, remove), "Add person"
// and "Delete vault" on shared vaults. It looks the vault up in the vault model on each change (a
// sync that renames or removes it shows at once), keeps the overview it was opened with, and
// makes again only the rows a change touches. Controls are disabled while a change runs; a failed deletion keeps the page open with
// its error.

#include "core_api/wire/records/TeamRecords.h"
#include "data/vault/VaultRef.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace kit {
class RowsModel;
}

namespace mobile {
class ModelSections;
}

namespace teams {

class TeamService;
class VaultDetailsModel;

struct VaultPhoneHooks {
    // True when the person's key was marked verified.
    std::function<QCoro::Task<bool>(QWidget *context, QString userId, QString name)> verifyKey;
    std::function<QCoro::Task<void>(QWidget *context, vault::VaultRef vault,
                                    std::vector<wire::TeamMemberItem> candidates)>
        addMember;
};

class VaultDetailPhonePage final : public QWidget {
    Q_OBJECT

public:
    VaultDetailPhonePage(TeamService &service, app::OpenVault &vault, QString vaultId,
                         std::optional<wire::TeamOverview> overview, VaultPhoneHooks hooks, QWidget *parent = nullptr);
    ~VaultDetailPhonePage() override;

    VaultDetailsModel &model() const { return *_model; }
    QCoro::Task<void> memberMenu(wire::VaultMemberItem member);
    QCoro::Task<void> deleteVault();
    QCoro::Task<void> addMember();

private:
    struct Person;
    void rebuildSoon();
    void rebuild();
    QWidget *personRow(const kit::RowsModel &rows, int at);
    QString language() const;

    QPointer<TeamService> _service;
    app::OpenVault &_vault;
    QString _vaultId;
    std::optional<wire::TeamOverview> _overview;
    VaultPhoneHooks _hooks;
    VaultDetailsModel *_model;
    QVBoxLayout *_layout = nullptr;
    // The page and its title; the people follow the model row by row.
    QWidget *_page = nullptr;
    QString _title;
    mobile::ModelSections *_people = nullptr;
    QVBoxLayout *_slots = nullptr;
    QPointer<QWidget> _unverified;
    QPointer<QWidget> _delete;
    bool _queued = false;
};

} // namespace teams
