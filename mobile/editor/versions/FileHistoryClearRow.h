#pragma once

// The settings row of the editor's file history: "Clear file history" with how many versions it
// keeps and their size, enabled only while it keeps any; a tap asks in an action sheet and clears
// it. It follows the shared history for as long as it is shown (placed by the phone terminal's
// settings page).

#include "mobile/kit/PhoneButton.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace editor {
class FileHistory;
}

namespace mobile {

class FileHistoryClearRow final : public QWidget {
    Q_OBJECT

public:
    // `history`: the app's shared one unless a test gives its own.
    explicit FileHistoryClearRow(QString language, editor::FileHistory *history = nullptr, QWidget *parent = nullptr);

    struct Usage {
        qint64 bytes = 0;
        qint64 count = 0;
    };
    const std::optional<Usage> &usage() const { return _usage; }
    ActionRow *row() const { return _row; }
    QCoro::Task<void> clear();

Q_SIGNALS:
    void usageRead();

private:
    QCoro::Task<void> read();
    void rebuild();

    QString _language;
    editor::FileHistory *_history;
    std::optional<Usage> _usage;
    ActionRow *_row = nullptr;
};

} // namespace mobile
