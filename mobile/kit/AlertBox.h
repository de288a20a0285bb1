#pragma once

#include "mobile/kit/PhonePress.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace mobile {

class AlertBox;

// One button of an alert. onPressed runs when pressed and closes the alert itself, usually with
// a value (closingWith builds that common case).
struct AlertAction {
    QString label;
    std::function<void(AlertBox &)> onPressed;
    QString key;
    bool bold = false;
    bool danger = false;

    static AlertAction closingWith(const QString &label, const QVariant &value, const QString &key = {},
                                   bool bold = false, bool danger = false);
};

// One button of an alert: 48 high, the label centred with 6 on each side, cut with an ellipsis.
class AlertButton final : public PhonePress {
    Q_OBJECT

public:
    AlertButton(const AlertAction &action, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {120, 48}; }
    bool bold() const { return _bold; }
    bool danger() const { return _danger; }

protected:
    void paintContent(QPainter &painter) override;

private:
    bool _bold;
    bool _danger;
};

// The phone alert: 300 wide on a raised rounded card, the title and an optional content (a text
// or a view) in a scrolling part, then the buttons: two side by side, any other number stacked.
// The first bold action that is not dangerous is the Enter action. It closes through the
// PhoneOverlay it lies in; close() with no value is the dismissal.
class AlertBox final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 300;
    static constexpr int kShadowMargin = 24;

    AlertBox(const QString &title, const QString &body, std::vector<AlertAction> actions, QWidget *parent = nullptr);
    AlertBox(const QString &title, QWidget *content, std::vector<AlertAction> actions, QWidget *parent = nullptr);

    // The index of the Enter action, or none.
    std::optional<int> enterAction() const;
    void runEnter();
    void close(const QVariant &value = {});
    const std::vector<AlertAction> &actions() const { return _actions; }
    QWidget *buttonsBox() const { return _buttons; }
    QScrollArea *scrollPart() const { return _scroll; }
    QRect card() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void closed(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build(const QString &title, QWidget *content);

    std::vector<AlertAction> _actions;
    QScrollArea *_scroll = nullptr;
    QWidget *_head = nullptr;
    QWidget *_buttons = nullptr;
    bool _closed = false;
};

} // namespace mobile
