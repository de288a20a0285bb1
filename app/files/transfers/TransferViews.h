#pragma once

// The desktop views of the transfer queue: the transfers dialog and the strip the terminal's
// files panel shows for a transfer it started, with the wording of an item that the phone page
// shares.

#include "app/files/transfers/TransferCenter.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace l10n {
class P4;
}

namespace kit {
class ButtonFrame;
class ElidedText;
class KitLabel;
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

// The list of the transfers dialog, rebuilt on every change of the queue: one row per item,
// newest first, or the empty text.
class TransfersDialog final : public QWidget {
    Q_OBJECT

public:
    TransfersDialog(TransferCenter &center, const QString &language, QWidget *parent = nullptr);
    // The "Clear finished" button, shown while an item is not running.
    kit::ButtonFrame *clearButton() const { return _clear; }
    // Rows whose items and states are as before only take the new texts and bars, so a button
    // under the pointer survives the progress of a transfer; any other change builds them anew.
    void rebuild();

private:
    QPointer<TransferCenter> _center;
    QString _language;
    QWidget *_body = nullptr;
    kit::ButtonFrame *_clear = nullptr;
    std::vector<std::pair<const TransferItem *, TransferState>> _shown;
};

// The items of the queue with their states, as the views compare them between rebuilds.
std::vector<std::pair<const TransferItem *, TransferState>> queueShape(const TransferCenter &center);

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
    void rebuild();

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
