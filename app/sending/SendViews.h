#pragma once

// The desktop screens of sending copies to people: the send dialog (form, then the done view),
// the sends dialog with the received, sent and blocked lists, the accept dialog that adds a
// received copy to a vault, and the waiting bar of the hosts page. They collect the user's
// choices, call the send service and show its lists and errors; the key prompts are SendVerify's.

#include "app/kit/RowsModel.h"
#include "core_api/wire/records/SendRecords.h"
#include "data/sending/SendPackage.h"
#include "data/vault/VaultTransfer.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace kit {
class ButtonFrame;
class Choice;
class DialogCard;
class Field;
class KitLabel;
class ModelColumn;
class ToggleRow;
} // namespace kit
namespace vault {
class AppData;
}

namespace sending {

class SendService;

// The send dialog's content; the card's title and buttons follow its two views.
class SendForm final : public QWidget {
    Q_OBJECT

public:
    SendForm(SendService &service, vault::TransferSelection selection, QString language, QWidget *parent = nullptr);
    std::vector<QWidget *> actions() const;
    void setCard(kit::DialogCard *card);

    void setEmail(const QString &text);
    void setMove(bool move);
    void setSecrets(bool secrets);
    QCoro::Task<void> send();
    bool busy() const { return _busy; }
    bool done() const { return _result.has_value(); }
    const std::optional<QString> &error() const { return _error; }

private:
    void refresh();
    void showDone();

    QPointer<SendService> _service;
    vault::TransferSelection _selection;
    QString _language;
    QString _email;
    bool _move = false;
    bool _secrets = false;
    bool _busy = false;
    std::optional<QString> _error;
    std::optional<wire::SendCreatedInfo> _result;
    QPointer<kit::DialogCard> _card;
    QWidget *_form = nullptr;
    QWidget *_doneView = nullptr;
    kit::KitLabel *_doneText = nullptr;
    QWidget *_compare = nullptr;
    kit::Choice *_mode = nullptr;
    kit::ToggleRow *_secretsRow = nullptr;
    kit::KitLabel *_moveNote = nullptr;
    kit::KitLabel *_secretsNote = nullptr;
    kit::KitLabel *_errorLabel = nullptr;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_go = nullptr;
    kit::ButtonFrame *_ok = nullptr;
};

// The sends dialog's body: rebuilt whenever the service notifies.
class SendsList final : public QWidget {
    Q_OBJECT

public:
    SendsList(SendService &service, vault::AppData &data, QString language, QWidget *parent = nullptr);
    // Reads the service's lists again: a copy that changed gets its row made again, and the other
    // rows keep theirs, with the focus and the scroll position.
    void refresh();
    // The accept flow of a received row, and its decline flow (the menu's choice given).
    QCoro::Task<void> acceptIncoming(wire::IncomingSendItem item);
    QCoro::Task<void> declineIncoming(wire::IncomingSendItem item, std::optional<QString> choice = std::nullopt);

private:
    QWidget *incomingRow(const wire::IncomingSendItem &item);
    QWidget *outgoingRow(const wire::OutgoingSendItem &item);
    QWidget *blockedRow(const wire::BlockedSenderItem &item);
    QWidget *makeRow(const kit::RowsModel &rows, int at);
    QCoro::Task<void> act(std::function<QCoro::Task<void>()> action, std::optional<QString> success = {});

    QPointer<SendService> _service;
    vault::AppData &_data;
    QString _language;
    kit::RowsModel _rows;
    QWidget *_empty = nullptr;
    QWidget *_list = nullptr;
    kit::ModelColumn *_column = nullptr;
    QPointer<QWidget> _focused;
    bool _scrolled = false;
};

// The accept dialog's content.
class AcceptForm final : public QWidget {
    Q_OBJECT

public:
    AcceptForm(SendService &service, vault::AppData &data, wire::IncomingSendItem item, ReceivedPackage package,
               QString language, QWidget *parent = nullptr);
    std::vector<QWidget *> actions() const;
    void chooseVault(const QString &id);
    void chooseGroup(const QString &value);
    void setName(const QString &name);
    const QString &groupChoice() const { return _group; }
    QCoro::Task<void> accept();
    const std::optional<QString> &error() const { return _error; }

private:
    void rebuild();
    std::optional<QString> vaultId() const;

    QPointer<SendService> _service;
    vault::AppData &_data;
    wire::IncomingSendItem _item;
    ReceivedPackage _package;
    QString _language;
    std::vector<vault::VaultRef> _vaults;
    std::optional<vault::VaultRef> _vault;
    QString _group = QStringLiteral("+");
    QString _name;
    bool _busy = false;
    std::optional<QString> _error;
    QWidget *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_go = nullptr;
};

// The band over the hosts list while copies wait; no room when none does.
class SendWaitingBar final : public QWidget {
    Q_OBJECT

public:
    SendWaitingBar(SendService &service, QString language, std::function<void()> open, QWidget *parent = nullptr);
    QString text() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QPointer<SendService> _service;
    QString _language;
    std::function<void()> _open;
    kit::KitLabel *_label = nullptr;
};

QCoro::Task<void> showSendToPerson(QWidget *context, SendService &service, vault::TransferSelection selection,
                                   QString language);
QCoro::Task<void> showAcceptDialog(QWidget *context, SendService &service, vault::AppData &data,
                                   wire::IncomingSendItem item, ReceivedPackage package, QString language);
QCoro::Task<void> showSendsPage(QWidget *context, SendService &service, vault::AppData &data, QString language,
                                std::optional<QString> focus = std::nullopt);

} // namespace sending
