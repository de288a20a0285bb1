// Screenshots of a screen that serves the phone and the desktop: at the phone's size (390×844)
// and a desktop's (1000×700), dark and light.
#pragma once

#include "app/kit/SystemAppearance.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AnimationsEnded.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace qv::test {

// Saves <name>-phone-dark.png and so on into `folder` (made when missing): `resized` takes each
// size and `grabbed` (by default the same widget) is saved once `settle` has run (by default one
// turn of the event loop, then until its animations end), and every text on it must be readable. It ends dark, at the phone's
// size.
inline void shootPhoneAndDesktop(QWidget &resized, const QString &folder, const QString &name,
                                 QWidget *grabbed = nullptr, const std::function<void()> &settle = {})
{
    QDir().mkpath(folder);
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        // The frame's brightness first, as the app's shell takes it from the palette change: the
        // fields that follow the appearance read it.
        mobile::Ws::setBrightness(&resized, brightness);
        kit::applyAppearance(brightness);
        for (const QSize size : {QSize(390, 844), QSize(1000, 700)}) {
            resized.resize(size);
            if (settle) settle();
            else {
                QApplication::processEvents();
                testing_support::animationsEnded(resized);
            }
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(folder, name, size.width() < 600 ? "phone" : "desktop",
                                          brightness == kit::Brightness::dark ? "dark" : "light");
            QWidget *shown = grabbed ? grabbed : &resized;
            const QImage shot = shown->grab().toImage();
            EXPECT_TRUE(shot.save(file)) << file.toStdString();
            EXPECT_TRUE(qv::test::everyTextLegible(shot, shown, shown)) << file.toStdString();
        }
    }
    kit::applyAppearance(kit::Brightness::dark);
    resized.resize(390, 844);
}

} // namespace qv::test
