#pragma once

#include "mobile/kit/SheetHolds.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace mobile {

class PhoneNavigator;

// The marker a sheet puts around its own page navigator. Pages find it above them to learn
// whether they are shown in a sheet on a pushed page and to get the matching back and Done
// buttons. Phone sheets give Done to a first page without bar controls (doneOnRoot); the tablet
// sheet draws its own Done there.
class SheetFrame final : public QWidget {
    Q_OBJECT

public:
    SheetFrame(PhoneNavigator *navigator, std::function<void()> onDone, SheetHolds *holds, bool doneOnRoot,
               QWidget *parent = nullptr);

    static SheetFrame *of(const QWidget *widget);
    // The widget's nearest navigator is this frame's and its page is not the sheet's first one.
    bool pushed(const QWidget *widget) const;

    PhoneNavigator *navigator() const { return _navigator; }
    SheetHolds *holds() const { return _holds; }
    bool doneOnRoot() const { return _doneOnRoot; }
    void done() const
    {
        if (_onDone) _onDone();
    }
    // What Done runs from now on, for the Done buttons made after this.
    void setOnDone(std::function<void()> onDone) { _onDone = std::move(onDone); }

    // A Done button running the frame's onDone when the widget is in a frame and pushed; else none.
    static QWidget *doneOf(const QWidget *widget);
    // A back button with the label when the widget is in a frame and pushed; else none.
    static QWidget *backOf(const QWidget *widget, const QString &back);

private:
    PhoneNavigator *_navigator;
    std::function<void()> _onDone;
    QPointer<SheetHolds> _holds;
    bool _doneOnRoot;
};

} // namespace mobile
