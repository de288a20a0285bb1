#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QTimer;

namespace kit {

// What a toast carries besides its text.
struct ToastOptions {
    QString action;
    QString actionKey;
    std::optional<std::chrono::milliseconds> life;
    std::function<void()> onAction;
};

// A short message at the bottom of a window: one at a time (a new one replaces the old at once),
// 1.8 s without an action and 4.5 s with one unless a life is given, then a 150 ms fade.
class Toast final : public QWidget {
    Q_OBJECT

public:
    Toast(QWidget *window, const QString &text, ToastOptions options);

    QString text() const { return _text; }
    std::chrono::milliseconds life() const { return _life; }
    static Toast *current();
    static std::chrono::milliseconds lifeFor(const ToastOptions &options);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend Toast *showToast(QWidget *context, const QString &text, ToastOptions options);
    void place();
    void leave();
    bool _acting = false;
    QString _text;
    std::chrono::milliseconds _life;
    QTimer *_timer;
    QGraphicsOpacityEffect *_effect;
};

// Shows a toast in the context's window; without a window nothing shows.
Toast *showToast(QWidget *context, const QString &text, ToastOptions options = {});

} // namespace kit
