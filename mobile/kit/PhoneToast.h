#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;

namespace mobile {

class PhonePress;

// What a toast says and offers.
struct ToastRequest {
    QString text;
    QString actionLabel;
    std::function<void()> action;
    QString actionKey;
    // Zero picks the default: 1.8 s, or 4.5 s with an action.
    std::chrono::milliseconds life{0};
};

// A short message near the bottom of a window, with an optional action such as an undo. There
// is only ever one per window: showing a new toast removes the old at once, and its timer never
// fires. It enters over 240 ms, stays its life, leaves over 150 ms and removes itself; pressing
// the action plays the light haptic, runs the action and leaves at once. A toast without an
// action lets pointer events through to what lies under it.
class PhoneToast final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kShortLife{1800};
    static constexpr std::chrono::milliseconds kActionLife{4500};
    static constexpr int kMaxWidth = 340;

    // Shows the toast over the window of the context, replacing the one shown there.
    static PhoneToast *show(QWidget *context, ToastRequest request);
    // The toast shown over the window of the context, or none.
    static PhoneToast *current(const QWidget *context);

    const ToastRequest &request() const { return _request; }
    std::chrono::milliseconds life() const { return _life; }
    PhonePress *actionButton() const { return _button; }
    QStringList shownLines() const;
    bool leaving() const { return _leaving; }
    void leave();

    QSize sizeHint() const override;

Q_SIGNALS:
    void removed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PhoneToast(QWidget *window, ToastRequest request);
    ~PhoneToast() override;
    void place();
    int textWidth() const;

    ToastRequest _request;
    std::chrono::milliseconds _life;
    PhonePress *_button = nullptr;
    QVariantAnimation *_show = nullptr;
    int _timer = 0;
    bool _leaving = false;
    // The action runs now; a toast shown meanwhile replaced this one.
    bool _acting = false;
    bool _replaced = false;
    double _progress = 0;
};

} // namespace mobile
