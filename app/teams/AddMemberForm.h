#pragma once

// Adding one of the team's active members to a shared vault (desktop): pick the person and the
// permission, compare the groups of their fingerprint that they read aloud, then add. A
// fingerprint that arrives for a person no longer chosen is dropped.

#include "core_api/wire/records/TeamRecords.h"
#include "data/vault/VaultRef.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace kit {
class ButtonFrame;
class KitLabel;
} // namespace kit
namespace keys {
class FingerprintAsk;
}

namespace teams {

class TeamService;

class AddMemberForm final : public QWidget {
    Q_OBJECT

public:
    AddMemberForm(TeamService &service, vault::VaultRef vault, std::vector<wire::TeamMemberItem> candidates,
                  QString language, QWidget *parent = nullptr);

    void choose(const QString &userId);
    QCoro::Task<void> submit();
    bool confirmable() const { return _fingerprint && _matched && !_busy; }
    keys::FingerprintAsk *ask() const { return _ask; }
    const std::optional<QString> &error() const { return _error; }
    const QString &user() const { return _user; }
    std::vector<QWidget *> actions() const;

private:
    QCoro::Task<void> loadPrint();
    QString emailOf(const QString &userId) const;
    void refresh();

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
    QWidget *_askHolder = nullptr;
    QWidget *_loading = nullptr;
    keys::FingerprintAsk *_ask = nullptr;
    kit::KitLabel *_errorLabel = nullptr;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_confirm = nullptr;
};

// Closes after an add or on Cancel; a click beside it does not close it.
QCoro::Task<void> showAddMemberDialog(QWidget *context, TeamService &service, vault::VaultRef vault,
                                      std::vector<wire::TeamMemberItem> candidates, QString language);

} // namespace teams
