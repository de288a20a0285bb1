#pragma once

#include <QStackedWidget>

#include <functional>

namespace mobile {

// A page navigator: a stack of pages of which the top one shows. Popping deletes the page. The
// sheets and the tablet form sheet each hold one, so pages pushed inside them stay inside.
class PhoneNavigator final : public QStackedWidget {
    Q_OBJECT

public:
    explicit PhoneNavigator(QWidget *parent = nullptr);

    void push(QWidget *page);
    // Closes the top page; false when there is none.
    bool pop();
    bool canPop() const { return count() > 1; }
    int depth() const { return count(); }
    QWidget *top() const { return currentWidget(); }
    // The navigator nearest above a widget, or none.
    static PhoneNavigator *of(const QWidget *widget);
    // The index of the page that holds the widget, or -1.
    int pageIndexOf(const QWidget *widget) const;
    // Told of every page pushed on any navigator (the crash reports' trail of steps).
    static std::function<void(const QWidget *page)> &pushObserver();

Q_SIGNALS:
    void pushed(QWidget *page);
    void popped();
};

} // namespace mobile
