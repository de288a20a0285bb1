#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace mobile {
class BarButton;
class ProgressLine;
class TextBlock;
} // namespace mobile

namespace mobile::files {

class RoleIcon;

// What the card shows of a browse session's running transfer.
struct CardTransfer {
    uint64_t id = 0;
    bool upload = false;
    QString name;
    double done = 0;
    double total = 0;

    // done / total once the total is known, else none.
    std::optional<double> fraction() const { return total > 0 ? std::optional<double>(done / total) : std::nullopt; }
};

// The floating card of a browse session's one upload or download: the direction glyph, the name
// of the file that moves now with its percentage once the size is known, the progress line and
// Cancel, which asks the core to stop the transfer by its id (not through the queue: the
// session's own Done event ends it and takes the card away).
class TransferCard final : public QWidget {
    Q_OBJECT

public:
    using Cancel = std::function<void(uint64_t id)>;

    TransferCard(const QString &language, QWidget *parent = nullptr);

    void show(const CardTransfer &transfer);
    const CardTransfer &transfer() const { return _transfer; }
    QString percentText() const;
    bool showsUpload() const { return _transfer.upload; }
    // The core's cancel by default; tests set their own.
    static Cancel &cancel();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _language;
    CardTransfer _transfer;
    RoleIcon *_up;
    RoleIcon *_down;
    TextBlock *_name;
    TextBlock *_percent;
    ProgressLine *_line;
    BarButton *_cancel;
};

} // namespace mobile::files
