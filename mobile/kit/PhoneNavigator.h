#pragma once

#include "app/kit/ExtensionPoint.h"

#include <QStackedWidget>

#include <functional>

namespace mobile {

// A page navigator: a stack of pages of which the top one shows. Popping deletes the page. The
// sheets and the tablet form sheet each hold one, so pages pushed inside them stay inside.
// The crash reports' trail of steps, of the diagnostics' join: every page pushed on any navigator
// and every tab of the phone shell chosen (by its key: "vaults", "connections", "profile"). While
// none is there no step is noted.
class StepTrail {
public:
    virtual ~StepTrail() = default;
    virtual void pagePushed(const QWidget *page) = 0;
    virtual void tabChosen(const QString &tab) = 0;
};
kit::ExtensionPoint<StepTrail> &stepTrail();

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

Q_SIGNALS:
    void pushed(QWidget *page);
    void popped();
};

} // namespace mobile
