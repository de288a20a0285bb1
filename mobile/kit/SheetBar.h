#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace mobile {

class BarText;

// The 44-high bar of a sheet page: Cancel at the start (only with an action), the title in the
// middle, Done at the end (disabled with a label but no action). Drawn on the page colour at
// 0.82 with a 0.33 separator line under it.
class SheetBar final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::function<void()> onCancel;
        std::function<void()> onDone;
        QString doneLabel;
        QString cancelLabel;
        QString cancelKey;
        QString doneKey;
    };

    SheetBar(const QString &title, Options options, QWidget *parent = nullptr);

    BarText *cancelButton() const { return _cancel; }
    BarText *doneButton() const { return _done; }
    QSize sizeHint() const override { return {390, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _title;
    BarText *_cancel = nullptr;
    BarText *_done = nullptr;
};

// A thin progress bar: 4 high, corners of 2, the fill colour with the accent part over
// value (clamped to 0..1) of its width; 8 % without a value.
class ProgressLine final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressLine(std::optional<double> value = std::nullopt, QWidget *parent = nullptr);
    void setValue(std::optional<double> value);
    double shownFraction() const;
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> _value;
};

} // namespace mobile
