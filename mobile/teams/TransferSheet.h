#pragma once

// Moving or copying chosen items into another vault: the phone sheet, the twin of the desktop
// dialog with option pages for the target and the mode.

#include "data/teams/TransferChoice.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace mobile {
class SheetBar;
}
namespace vault {
class AppData;
}

namespace teams {

class TransferSheet final : public QWidget {
    Q_OBJECT

public:
    TransferSheet(vault::AppData &data, vault::TransferSelection selection, std::optional<QString> source,
                  QString language, std::function<void()> close, QWidget *parent = nullptr);
    ~TransferSheet() override;
    TransferChoice &choice() { return *_choice; }
    // Carries the transfer out with a success haptic and closes; nothing without a target.
    void go();
    // The option pages of the two rows.
    void pickTarget();
    void pickMode();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    std::unique_ptr<TransferChoice> _choice;
    QString _language;
    std::function<void()> _close;
    QVBoxLayout *_column = nullptr;
    QWidget *_bar = nullptr;
    QWidget *_content = nullptr;
};

// Shows the sheet; completes when it closes. `source` is the vault the items are in, none for
// the personal vault.
QCoro::Task<void> showTransferPhone(QWidget *context, vault::AppData &data, QString language,
                                    vault::TransferSelection selection, std::optional<QString> source);

} // namespace teams
