#pragma once

#include "mobile/kit/PhonePress.h"

#include <QPointer>

namespace mobile {

// The information icon (17, secondary) with a tip: a tap shows the text at once for 10 s; a
// pointer resting on the icon shows it after 300 ms. Announced as one button labelled with text.
class InfoMark final : public PhonePress {
    Q_OBJECT

public:
    explicit InfoMark(const QString &text, bool compact = false, QWidget *parent = nullptr);

    QWidget *tip() const { return _tip; }
    void showTip();
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void hideTip();

    bool _compact;
    QPointer<QWidget> _tip;
    int _hideTimer = 0;
    int _hoverTimer = 0;
};

} // namespace mobile
