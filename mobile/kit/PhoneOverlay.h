#pragma once

#include "mobile/kit/FocusReturn.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace mobile {

// The modal host of the phone surfaces (alerts, action sheets): a layer over the whole window
// with the scrim, holding one surface centred or at the bottom. Escape, and a tap on the scrim
// when dismissible, close it with no value (an invalid QVariant); Return runs the surface's
// Enter action when it has one. It deletes itself once closed.
class PhoneOverlay final : public QWidget {
    Q_OBJECT

public:
    enum class Placement { centre, bottom };

    // A bottom surface is at most this wide, centred.
    static constexpr int kBottomMaxWidth = 460;

    // Opens the surface over the window of the context; the overlay takes ownership of it.
    // Guarded, it is refused (null, the surface deleted) while the context's last guarded
    // overlay is still open: one guarded question per opener.
    static PhoneOverlay *open(QWidget *context, QWidget *surface, Placement placement, bool dismissible = true,
                              bool guard = false);
    // The overlay a surface lies in, or none.
    static PhoneOverlay *of(const QWidget *surface);

    QWidget *surface() const { return _surface; }
    void setEnterAction(std::function<void()> action) { _enter = std::move(action); }
    // Closes with a value (invalid for none); later calls do nothing.
    void finish(const QVariant &value = {});
    bool isFinished() const { return _finished; }
    // Places the surface again after its size hint changed.
    void refit() { place(); }

Q_SIGNALS:
    void finished(const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PhoneOverlay(QWidget *window, QWidget *surface, Placement placement, bool dismissible);
    void place();

    QPointer<QWidget> _surface;
    Placement _placement;
    bool _dismissible;
    FocusReturn _focus;
    bool _finished = false;
    std::function<void()> _enter;
};

} // namespace mobile
