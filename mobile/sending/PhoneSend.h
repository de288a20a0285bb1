#pragma once

// The phone forms of sending copies to people: the send sheet, the sends page with its received,
// sent and blocked lists, the accept page and the servers page's waiting row. They work through
// the same send service and key prompts as the desktop; messages are toasts.

#include "core_api/wire/records/SendRecords.h"
#include "data/sending/SendPackage.h"
#include "data/vault/VaultTransfer.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vault {
class AppData;
}
namespace sending {
class SendService;
}

namespace mobile {
class ModelSections;
}

namespace mobile::sending {

using ::sending::ReceivedPackage;
using ::sending::SendService;

class SendSheet final : public QWidget {
    Q_OBJECT

public:
    SendSheet(SendService &service, vault::TransferSelection selection, QString language, std::function<void()> close,
              QWidget *parent = nullptr);
    void setEmail(const QString &text);
    QCoro::Task<void> send();
    bool done() const { return _result.has_value(); }
    const std::optional<QString> &error() const { return _error; }
    void setMove(bool move);
    void setSecrets(bool secrets);

private:
    void rebuild();

    QPointer<SendService> _service;
    vault::TransferSelection _selection;
    QString _language;
    std::function<void()> _close;
    QString _email;
    bool _move = false;
    bool _secrets = false;
    bool _busy = false;
    std::optional<QString> _error;
    std::optional<wire::SendCreatedInfo> _result;
    QWidget *_body = nullptr;
};

class SendsPhonePage final : public QWidget {
    Q_OBJECT

public:
    SendsPhonePage(SendService &service, vault::AppData &data, QString language, QWidget *parent = nullptr);
    QCoro::Task<void> incomingActions(wire::IncomingSendItem item);

private:
    // Brings the lists to the service's copies as they are now.
    void refresh();
    QWidget *incomingTile(const wire::IncomingSendItem &item);
    QWidget *outgoingTile(const wire::OutgoingSendItem &item);
    QWidget *blockedTile(const wire::BlockedSenderItem &item);
    QCoro::Task<void> act(std::function<QCoro::Task<void>()> action, std::optional<QString> success = {});

    QPointer<SendService> _service;
    vault::AppData &_data;
    QString _language;
    QWidget *_empty = nullptr;
    ModelSections *_lists = nullptr;
    QWidget *_space = nullptr;
};

class AcceptPage final : public QWidget {
    Q_OBJECT

public:
    AcceptPage(SendService &service, vault::AppData &data, wire::IncomingSendItem item, ReceivedPackage package,
               QString language, QWidget *parent = nullptr);
    void chooseVault(const QString &id);
    void chooseGroup(const QString &value);
    const QString &groupChoice() const { return _group; }
    const QString &name() const { return _name; }
    QCoro::Task<void> accept();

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
};

// The servers page's row while copies wait; empty when none does.
class SendWaitingRow final : public QWidget {
    Q_OBJECT

public:
    SendWaitingRow(SendService &service, QString language, std::function<void()> open, QWidget *parent = nullptr);

private:
    void rebuild();
    QPointer<SendService> _service;
    QString _language;
    std::function<void()> _open;
    QWidget *_body = nullptr;
};

QCoro::Task<void> showSendToPersonPhone(QWidget *context, SendService &service, vault::TransferSelection selection,
                                        QString language);
// Pushes the sends page onto the navigator (the context, or the one it lies in) and returns at once.
void openSendsPhone(QWidget *context, SendService &service, vault::AppData &data, QString language,
                    std::optional<QString> focus = std::nullopt);

} // namespace mobile::sending
