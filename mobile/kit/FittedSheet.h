#pragma once

#include "mobile/kit/FocusReturn.h"

#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace mobile {

class PhoneNavigator;
class SheetFrame;
class SheetHolds;

// The phone page sheet of forms, pickers and detail pages: on a window narrower than 600 it
// covers the window; on a wider one it is a centred card 560 wide over the scrim. It holds its
// own page navigator inside a SheetFrame, and closes only when the form's hold lets it: Done,
// Escape on its first page and a tap beside the card all ask the hold first, so unsaved changes
// are never dropped without a question.
class FittedSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kWideFrom = 600;
    static constexpr double kCardWidth = 560;

    // The card's rectangle in a window of that size, with the keyboard's inset and the top
    // safe-area inset.
    static QRectF cardRect(QSizeF window, double keyboardInset = 0, double topInset = 0);

    // Opens the sheet over the window of the context with its first page.
    static FittedSheet *open(QWidget *context, QWidget *firstPage);

    PhoneNavigator *navigator() const { return _navigator; }
    SheetFrame *frame() const { return _frame; }
    SheetHolds *holds() const { return _holds; }
    QWidget *card() const { return _card; }
    bool isClosed() const { return _closed; }

    // Asks the hold and closes when it lets go; answered with whether the sheet closed.
    void close(std::function<void(bool)> closed = {});

Q_SIGNALS:
    void finished(const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    FittedSheet(QWidget *window, QWidget *firstPage);
    void place();
    void finish();

    PhoneNavigator *_navigator;
    SheetHolds *_holds;
    SheetFrame *_frame;
    QWidget *_card;
    FocusReturn _focus;
    bool _closed = false;
};

} // namespace mobile
