#pragma once

// The desktop views of the transfer queue: the transfers dialog and the strip the terminal's
// files panel shows for a transfer it started, with the wording of an item that the phone page
// shares.

#include "app/files/transfers/TransferCenter.h"
#include "app/kit/RowsModel.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace l10n {
class P4;
}

namespace kit {
class ButtonFrame;
class ElidedText;
class KitLabel;
class ModelColumn;
} // namespace kit

namespace transfers {

// The status line of an item: "1.5 MB / 3.0 MB, 320 KB/s", "Done, 9.5 MB at 2.4 MB/s",
// "Failed: …" or "Cancelled".
QString transferLine(const l10n::P4 &texts, const TransferItem &item, const QDateTime &now);
// Its direction: "to {server}" or "from {server}", else "Upload" or "Download".
QString transferWhere(const l10n::P4 &texts, const TransferItem &item);
// "Transfers", or "Transfers: {n} running" while any runs.
QString transfersButtonLabel(const l10n::P4 &texts, const TransferCenter &center);

// A thin progress bar: the value's part of the width in the accent colour; without a value a
// segment that moves back and forth (held still under reduced motion).
class ThinProgress final : public QWidget {
    Q_OBJECT

public:
    explicit ThinProgress(std::optional<double> value, QWidget *parent = nullptr);
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return _value; }
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    std::optional<double> _value;
    int _timer = 0;
    int _phase = 0;
};

// The list of the transfers dialog: one row per item, newest first, or the empty text. A row whose
// transfer keeps its state takes the new texts and bar in place, one whose state changes is made
// again, and every other row keeps its widget, so the button under the pointer or in focus
// survives a change to another transfer.
class TransfersDialog final : public QWidget {
    Q_OBJECT

public:
    TransfersDialog(TransferCenter &center, const QString &language, QWidget *parent = nullptr);
    // The "Clear finished" button, shown while an item is not running.
    kit::ButtonFrame *clearButton() const { return _clear; }
    // Reads the queue again; the dialog does so on every change of the queue.
    void refresh();
    // The row of a transfer, or null.
    QWidget *rowOf(const TransferItem &item) const;

private:
    // What a row shows.
    struct TransferLine {
        QString title;
        QString where;
        QString line;
        std::optional<double> fraction;
        int state = 0;
        bool operator==(const TransferLine &) const = default;
    };

    QWidget *rowWidget(const kit::RowsModel &model, int at);
    bool updateRow(QWidget *widget, const kit::RowsModel &model, int at);
    void fit();

    QPointer<TransferCenter> _center;
    QString _language;
    kit::RowsModel _rows;
    // The transfers shown, by row id.
    QHash<QString, std::shared_ptr<TransferItem>> _items;
    kit::ModelColumn *_column = nullptr;
    QWidget *_none = nullptr;
    kit::ButtonFrame *_clear = nullptr;
};

// Opens the transfers dialog over the queue and completes when it closes.
QCoro::Task<void> showTransfers(QWidget *context, TransferCenter &center, QString language);
QCoro::Task<void> showTransfers(QWidget *context, app::ToolConnections &connections);

// The compact view of one transfer in the terminal's files panel: the label (with the file count
// from two files on), the file now moving, a bar and a cancel button.
class TransferStrip final : public QWidget {
    Q_OBJECT

public:
    TransferStrip(TransferCenter &center, std::shared_ptr<TransferItem> item, const QString &label,
                  const QString &language, QWidget *parent = nullptr);
    const std::shared_ptr<TransferItem> &item() const { return _item; }
    // Takes the item's new counts, file and progress.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<TransferCenter> _center;
    std::shared_ptr<TransferItem> _item;
    QString _label;
    kit::ElidedText *_first;
    kit::ElidedText *_current;
    ThinProgress *_bar;
};

} // namespace transfers
