#pragma once

// Whether a view follows a switch between dark and light: the view made in one theme and then
// switched must draw exactly what the same view made afresh in the other theme draws. Whatever
// kept a colour of the theme it was made in (a colour read once, a palette or style sheet set
// once) shows up as pixels that differ.
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit_test {

// The deepest named widget at a point of a view, for a failure's message.
inline std::string namedAt(QWidget *view, QPoint at)
{
    for (QWidget *w = view->childAt(at); w && w != view; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
    return view->metaObject()->className();
}

// Makes the view with `make` in the theme in force, switches to the other theme and compares it
// with a view made in that theme; then the same from the other theme back. Returns one line for
// each direction whose pictures differ, naming where the first differing pixel lies and how
// many differ. `settle` runs after each making and switch.
inline std::vector<std::string> viewsLeftBehind(const std::function<QWidget *()> &make,
                                                const std::function<void()> &settle, QSize size = {})
{
    const auto shown = [&] {
        std::unique_ptr<QWidget> view(make());
        if (size.isValid()) view->resize(size);
        view->show();
        settle();
        return view;
    };
    const kit::Brightness first = kit::T::palette().brightness;
    const kit::Brightness other = first == kit::Brightness::dark ? kit::Brightness::light : kit::Brightness::dark;
    std::vector<std::string> behind;
    for (const kit::Brightness to : {other, first}) {
        const std::unique_ptr<QWidget> switched = shown();
        kit::applyAppearance(to);
        settle();
        const QImage after = switched->grab().toImage();
        const std::unique_ptr<QWidget> fresh = shown();
        const QImage made = fresh->grab().toImage();
        const std::string theme = to == kit::Brightness::dark ? "dark" : "light";
        if (after.size() != made.size()) {
            behind.push_back("switched to " + theme + ": the view's size changed");
            continue;
        }
        int differ = 0;
        QPoint firstAt;
        for (int y = 0; y < made.height(); ++y)
            for (int x = 0; x < made.width(); ++x) {
                const QColor a = after.pixelColor(x, y), b = made.pixelColor(x, y);
                const bool same = std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
                    std::abs(a.blue() - b.blue()) <= 8 && std::abs(a.alpha() - b.alpha()) <= 8;
                if (!same && differ++ == 0) firstAt = QPoint(x, y);
            }
        if (differ) {
            const QPoint logical = firstAt / after.devicePixelRatio();
            behind.push_back("switched to " + theme + ": " + std::to_string(differ) + " pixels differ, the first in " +
                             namedAt(switched.get(), logical) + " at " + std::to_string(logical.x()) + "," +
                             std::to_string(logical.y()));
        }
    }
    return behind;
}

} // namespace kit_test
