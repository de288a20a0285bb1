#pragma once

// The owner's desktop dialogs of the team page: inviting a person to the team, and granting a
// member who waits the Team vault (and other shared vaults) once the groups of their fingerprint
// that they read aloud match. Both keep the form open with the error on a failure, and disable
// their confirming action while a request runs.

#include "core_api/wire/records/TeamRecords.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

namespace kit {
class ButtonFrame;
class Field;
class KitLabel;
} // namespace kit
namespace keys {
class FingerprintAsk;
}
namespace vault {
class AppData;
}

namespace teams {

class TeamService;

class InviteForm final : public QWidget {
    Q_OBJECT

public:
    InviteForm(TeamService &service, QString language, QWidget *parent = nullptr);
    QCoro::Task<void> send();
    kit::ButtonFrame *sendButton() const { return _send; }
    const std::optional<QString> &error() const { return _error; }
    bool busy() const { return _busy; }
    // The buttons for the dialog card.
    std::vector<QWidget *> actions() const;

private:
    void refresh();

    QPointer<TeamService> _service;
    QString _language;
    QString _email;
    QString _role = QStringLiteral("Editor");
    bool _busy = false;
    std::optional<QString> _error;
    kit::KitLabel *_errorLabel = nullptr;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_send = nullptr;
};

class GrantForm final : public QWidget {
    Q_OBJECT

public:
    GrantForm(TeamService &service, const vault::AppData &data, wire::TeamMemberItem member, QString language,
              QWidget *parent = nullptr);
    QCoro::Task<void> submit();
    void sayDifferent();
    bool confirmable() const;
    kit::ButtonFrame *confirmButton() const { return _confirm; }
    keys::FingerprintAsk *ask() const { return _ask; }
    const std::optional<QString> &error() const { return _error; }
    std::vector<QWidget *> actions() const;

private:
    QCoro::Task<void> loadFingerprint();
    void showFingerprint();
    void refresh();

    QPointer<TeamService> _service;
    wire::TeamMemberItem _member;
    QString _language;
    std::optional<QString> _fingerprint;
    bool _matched = false;
    bool _different = false;
    QString _role = QStringLiteral("Editor");
    std::map<QString, QString> _vaultRoles;
    std::vector<QString> _vaultOrder;
    QString _password;
    bool _busy = false;
    std::optional<QString> _error;
    QWidget *_askHolder = nullptr;
    QWidget *_loading = nullptr;
    keys::FingerprintAsk *_ask = nullptr;
    QWidget *_differentNote = nullptr;
    QWidget *_passwordPart = nullptr;
    QWidget *_busyLine = nullptr;
    kit::KitLabel *_errorLabel = nullptr;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_notSame = nullptr;
    kit::ButtonFrame *_confirm = nullptr;
};

// The dialogs around the forms.
QCoro::Task<void> showInviteDialog(QWidget *context, TeamService &service, QString language);
QCoro::Task<void> showGrantDialog(QWidget *context, TeamService &service, const vault::AppData &data,
                                  wire::TeamMemberItem member, QString language);
// "Key changed": true when the user accepts the member's new key.
QCoro::Task<bool> confirmChangedMemberKey(QWidget *context, QString name, QString language);

} // namespace teams
