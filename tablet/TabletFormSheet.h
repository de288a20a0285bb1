#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace mobile {
class PhoneNavigator;
class SheetFrame;
} // namespace mobile

namespace tablet {

// The centred form sheet in which pages written for the phone open on a large screen: a
// rounded card with its own page navigator, a Done button on its first page, Escape to go back or
// close, a tap outside to close and a pull down on its top strip to throw it away. Pages that
// close their own first page close the sheet (one event-loop turn later, as the page count is
// published). One sheet per opener.
class TabletFormSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMinWidth = 320;
    static constexpr double kMinHeight = 280;

    // The card in a screen of that size with the top safe-area padding and the keyboard's
    // height; a largest size under the least one gives the least one.
    static QRectF cardRect(QSizeF screen, double topPadding, double keyboard, double maxWidth, double maxHeight);

    static TabletFormSheet *open(QWidget *opener, QWidget *firstPage, double width = 620, double height = 780);

    mobile::PhoneNavigator *navigator() const { return _navigator; }
    QWidget *card() const { return _card; }
    QWidget *doneButton() const { return _done; }
    int publishedDepth() const { return _depth; }
    double offset() const { return _offset; }
    bool isClosed() const { return _closed; }
    void close();

    // The pull on the top strip (down is positive) and its end with the downward velocity.
    void pullBy(double dy);
    void letGo(double velocity);

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TabletFormSheet(QWidget *window, QWidget *firstPage, double width, double height);
    void count(int delta);
    void place();

    mobile::PhoneNavigator *_navigator;
    mobile::SheetFrame *_frame;
    QWidget *_card;
    QWidget *_done;
    QWidget *_grab;
    double _maxWidth;
    double _maxHeight;
    int _count = 0;
    int _depth = 0;
    double _offset = 0;
    double _downBy = 0;
    bool _dragging = false;
    bool _closed = false;
    QPointF _last;
    qint64 _lastTime = 0;
    double _velocity = 0;
};

} // namespace tablet
