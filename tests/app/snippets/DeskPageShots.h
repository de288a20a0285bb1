#pragma once

// What the desktop item pages' widget tests do alike: find a shown widget by name and take a
// page's screenshots in dark and light.

#include "app/kit/SystemAppearance.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace desk_page_shots {

// The shown widget named `name` in `page`'s window, once posted events and deletions have run.
template<class W = QWidget> W *findShown(QWidget *page, const QString &name)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (W *w : page->window()->findChildren<W *>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Saves `page` as `<stem>-dark.png` and `<stem>-light.png`, each after `settle`.
inline void shootDarkAndLight(QWidget *page, const QString &stem, const std::function<void()> &settle)
{
    for (kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(b);
        settle();
        const QString file = stem +
            (b == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        EXPECT_TRUE(page->grab().save(file)) << file.toStdString();
    }
}

} // namespace desk_page_shots
