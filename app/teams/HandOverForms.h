#pragma once

// The owner's desktop forms around a hand-over: "Make {email} the owner?" with the vault password,
// and the check of a person's key that the core may ask for first ("Verify the key of {name}").

#include "core_api/wire/records/TeamRecords.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kit {
class ButtonFrame;
class KitLabel;
} // namespace kit
namespace keys {
class FingerprintAsk;
}

namespace teams {

class TeamService;

class HandOverForm final : public QWidget {
    Q_OBJECT

public:
    HandOverForm(TeamService &service, wire::TeamMemberItem member, QString language, QWidget *parent = nullptr);
    QCoro::Task<void> send();
    bool sendable() const { return !_password.isEmpty() && !_busy; }
    const std::optional<QString> &error() const { return _error; }
    std::vector<QWidget *> actions() const;

private:
    void refresh();

    QPointer<TeamService> _service;
    wire::TeamMemberItem _member;
    QString _language;
    QString _password;
    bool _busy = false;
    std::optional<QString> _error;
    kit::KitLabel *_errorLabel = nullptr;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_send = nullptr;
};

class VerifyKeyForm final : public QWidget {
    Q_OBJECT

public:
    VerifyKeyForm(QString userId, QString name, QString language, QWidget *parent = nullptr);
    QCoro::Task<void> submit();
    void sayDifferent();
    bool confirmable() const { return _fingerprint && _matched && !_different && !_busy; }
    keys::FingerprintAsk *ask() const { return _ask; }
    std::vector<QWidget *> actions() const;

private:
    QCoro::Task<void> load();
    void refresh();

    QString _userId;
    QString _name;
    QString _language;
    std::optional<QString> _fingerprint;
    bool _matched = false;
    bool _different = false;
    bool _busy = false;
    std::optional<QString> _error;
    QWidget *_askHolder = nullptr;
    QWidget *_loading = nullptr;
    keys::FingerprintAsk *_ask = nullptr;
    QWidget *_differentNote = nullptr;
    kit::KitLabel *_errorLabel = nullptr;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_notSame = nullptr;
    kit::ButtonFrame *_confirm = nullptr;
};

// True when the offer was made.
QCoro::Task<bool> showHandOverDialog(QWidget *context, TeamService &service, wire::TeamMemberItem member,
                                     QString language);
// True when the key was recorded as verified.
QCoro::Task<bool> showVerifyKeyDialog(QWidget *context, QString userId, QString name, QString language);

} // namespace teams
