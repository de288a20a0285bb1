#pragma once

// Moving or copying chosen items into another vault: the desktop dialog. The target and mode are
// chosen here; what goes along and the carrying out are the vault model's.

#include "data/teams/TransferChoice.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kit {
class ButtonFrame;
class Choice;
class KitLabel;
} // namespace kit
namespace vault {
class AppData;
}

namespace teams {

class TeamNote;

class TransferForm final : public QWidget {
    Q_OBJECT

public:
    TransferForm(vault::AppData &data, vault::TransferSelection selection, std::optional<QString> source,
                 QString language, QWidget *parent = nullptr);
    ~TransferForm() override;
    TransferChoice &choice() { return *_choice; }
    kit::ButtonFrame *goButton() const { return _go; }
    std::vector<QWidget *> actions() const;
    // Carries the transfer out and closes the dialog; nothing without a target.
    void go();
    void chooseTarget(const QString &vaultId);

private:
    void refresh();

    std::unique_ptr<TransferChoice> _choice;
    QString _language;
    kit::Choice *_mode = nullptr;
    kit::KitLabel *_summary = nullptr;
    kit::KitLabel *_kept = nullptr;
    QWidget *_secrets = nullptr;
    kit::KitLabel *_secretsText = nullptr;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_go = nullptr;
};

// Shows the dialog (a click outside dismisses it); completes when it closes. `source` is the
// vault the items are in, none for the personal vault.
QCoro::Task<void> showTransfer(QWidget *context, vault::AppData &data, QString language,
                               vault::TransferSelection selection, std::optional<QString> source);

} // namespace teams
