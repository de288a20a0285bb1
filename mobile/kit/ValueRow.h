#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace mobile {

class Tile;

// A label with a value at the end of the row, a chevron or a trailing control, an optional info
// mark, subtitle and leading icon. It measures its texts on every layout and moves the value
// under the label (13 secondary, up to three lines) when the two do not fit side by side.
class ValueRow final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString subtitle;
        QString info;
        std::optional<QString> value;
        QWidget *valueView = nullptr;
        bool capValue = false;
        QWidget *leading = nullptr;
        std::function<void()> onTap;
        bool chevron = true;
        QWidget *trailing = nullptr;
        bool dense = false;
        QString key;
    };

    ValueRow(const QString &label, Options options, QWidget *parent = nullptr);

    // The padding (the desktop row padding: 16, 18, and 13 or 5 above and below).
    static QMargins rowPadding(bool tall);
    // The room left for label and value in a row of that width.
    double room(const QMargins &padding, double width) const;
    bool stacks(double width) const;
    // The widest the value view may be in a row of that width (capValue).
    double cappedWidth(double width) const;
    bool stacked() const { return _stacked; }
    Tile *tile() const { return _tile; }
    QWidget *endView() const { return _end; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(bool stacked);

    QString _label;
    Options _options;
    bool _stacked = false;
    bool _built = false;
    Tile *_tile = nullptr;
    QPointer<QWidget> _end;
};

} // namespace mobile
