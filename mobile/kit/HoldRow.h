#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace mobile {

// Turns a press held still for 450 ms into a hold. The row's own tap handler asks consume()
// first and ignores the tap that ends a hold. Moving more than 10 away, or letting go, cancels.
class HoldRow final : public QWidget {
    Q_OBJECT

public:
    using Consume = std::function<bool()>;

    HoldRow(const std::function<QWidget *(Consume)> &builder, std::function<void()> onHold, QWidget *parent = nullptr);
    ~HoldRow() override;

    // Whether a hold fired since the last call; resets it.
    bool consume();
    QWidget *row() const { return _row; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cancel();

    QWidget *_row;
    std::function<void()> _onHold;
    int _timer = 0;
    std::optional<QPointF> _down;
    bool _fired = false;
};

} // namespace mobile
