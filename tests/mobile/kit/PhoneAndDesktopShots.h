// Screenshots of a screen that serves the phone and the desktop: at the phone's size (390×844)
// and a desktop's (1000×700), dark and light.
#pragma once

#include "app/kit/SystemAppearance.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QDir>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace qv::test {

// Saves <name>-phone-dark.png and so on into `folder` (made when missing): `resized` takes each
// size and `grabbed` (by default the same widget) is saved once `settle` has run (by default one
// turn of the event loop). It ends dark, at the phone's size.
inline void shootPhoneAndDesktop(QWidget &resized, const QString &folder, const QString &name,
                                 QWidget *grabbed = nullptr, const std::function<void()> &settle = {})
{
    QDir().mkpath(folder);
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        mobile::Ws::setBrightness(&resized, brightness);
        for (const QSize size : {QSize(390, 844), QSize(1000, 700)}) {
            resized.resize(size);
            if (settle) settle();
            else QApplication::processEvents();
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(folder, name, size.width() < 600 ? "phone" : "desktop",
                                          brightness == kit::Brightness::dark ? "dark" : "light");
            EXPECT_TRUE((grabbed ? grabbed : &resized)->grab().save(file)) << file.toStdString();
        }
    }
    kit::applyAppearance(kit::Brightness::dark);
    resized.resize(390, 844);
}

} // namespace qv::test
