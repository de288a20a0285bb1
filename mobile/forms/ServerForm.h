#pragma once

#include "mobile/forms/HostFormTexts.h"
#include "mobile/forms/OptionRows.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/FormAutoSaving.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace app {
class OpenVault;
class Openers;
class ServerWatch;
class TerminalLook;
} // namespace app
namespace vault {
class Host;
class Identity;
} // namespace vault

namespace mobile {
class FittedSheet;
class SheetHold;
} // namespace mobile

namespace mobile::forms {

// The phone host form: a sheet that creates a server or edits one on a draft copy and writes the
// draft into the vault in one step. A stored host saves by itself while auto-save is on; a new
// one is written by Done or Connect.
class ServerForm final : public QWidget, public FormAutoSaving {
    Q_OBJECT

public:
    struct Args {
        std::shared_ptr<vault::Host> host; // the host to edit or to copy from; none for a new host
        bool asNew = false;                // the given host is not stored: saving adds a new host
        std::optional<QString> groupId;    // a new host's group
    };

    using Services = hosts::ServersHooks::Services;

    ServerForm(Services services, Args args, QWidget *parent = nullptr);
    ~ServerForm() override;

    // Opens the form in a sheet over the context's window.
    static FittedSheet *open(QWidget *context, Services services, Args args);
    // "You have changes that are not saved." with "Discard changes": true to drop them.
    // Shared by the phone host, group, snippet and tunnel forms; the language defaults to the
    // system's.
    static QCoro::Task<bool> confirmDiscard(QWidget *context, QString language = {});

    // The state of the edit.
    vault::Host &draft() { return *_draft; }
    const vault::Host &draft() const { return *_draft; }
    const QString &user() const { return _user; }
    const QString &password() const { return _password; }
    const std::optional<QString> &keyId() const { return _keyId; }
    const std::optional<QString> &loginId() const { return _loginId; }
    const QString &rootPassword() const { return _rootPassword; }
    const std::optional<QString> &vaultId() const { return _vaultId; }
    bool edited() const { return _edited; }
    bool isNew() const;
    bool autoSaving() const { return autoSaver() != nullptr; }
    bool canConnect() const;
    std::shared_ptr<vault::Identity> linked() const;
    std::shared_ptr<vault::Identity> ownIdentity() const;
    std::shared_ptr<vault::Identity> inherited() const;

    // Runs a change on the draft or a login field, marks the form edited and rebuilds it.
    void edit(const std::function<void()> &change);
    // Pushes an options page inside the sheet; the chosen value is written as an edit.
    void pick(const QString &title, const QVariant &current, std::vector<Option> options,
              std::function<void(const QVariant &)> write, const QString &footer = {});
    // Writes the draft into the vault: the stored host, or none when nothing was written.
    std::shared_ptr<vault::Host> apply(bool quiet = false);
    // A pending auto-save written, else the form applied; none when refused.
    std::shared_ptr<vault::Host> saveNow();
    void done();
    void cancel();
    void connectNow();
    QCoro::Task<void> share();
    QCoro::Task<void> remove();
    QCoro::Task<void> closeWhenMoved(QCoro::Task<void> moving, std::shared_ptr<vault::Host> host);

    // The sheet the form sits in (none while it is not in one).
    FittedSheet *sheet() const;
    QWidget *content() const { return _content; }

Q_SIGNALS:
    // The form has gone: written (done, connect), cancelled, removed.
    void closed();

protected:
    void rebuildForm() override;
    void showEvent(QShowEvent *event) override;

private:
    struct Record;
    void startState();
    QString print() const;
    std::any capture() const;
    void restore(const std::any &value);
    void build();
    void closeSheet();
    bool shown() const;
    QCoro::Task<void> doneTask();
    QCoro::Task<void> cancelTask();
    QCoro::Task<void> connectTask();
    QWidget *securitySection();
    QWidget *bar();
    QWidget *actionBar();
    std::vector<QWidget *> sections();
    void holdSheet();
    QString auditMark() const;

    // What the form hands to its pages and to the hooks; its own code reads the aspects below.
    const Services _services;
    app::OpenVault &_vault;
    app::ServerWatch &_watch;
    app::TerminalLook &_look;
    app::Openers &_openers;
    Args _args;
    HostFormTexts _texts;
    std::shared_ptr<vault::Host> _draft;
    QString _user;
    QString _password;
    std::optional<QString> _keyId;
    std::optional<QString> _loginId;
    QString _rootPassword;
    std::optional<QString> _vaultId;
    bool _edited = false;
    bool _closing = false;
    bool _shownOnce = false;
    QVBoxLayout *_column = nullptr;
    QWidget *_bar = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QWidget *_actions = nullptr;
    SheetHold *_hold = nullptr;
    QMetaObject::Connection _auditWatch;
    QString _auditSeen;
};

// Opens the form, as the servers page's hook does; completes when the sheet is opened.
void showServerForm(QWidget *context, ServerForm::Services services, std::shared_ptr<vault::Host> host,
                    std::optional<QString> groupId, bool asNew = false);

} // namespace mobile::forms
